// The Linux main-thread timer: a timerfd that the host's event loop watches
// through its posix-fd support and reports readable on the main thread.
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

#include "plugin/view/main_timer.h"

namespace orvane::plugin {

struct MainTimer::Impl {
    std::function<void()> fn;
    FdWatch watch;
    int fd = -1;
};

MainTimer::MainTimer() : impl_(std::make_unique<Impl>()) {}

MainTimer::~MainTimer() { stop(); }

void MainTimer::setFdWatch(FdWatch watch) { impl_->watch = std::move(watch); }

bool MainTimer::start(int milliseconds, std::function<void()> fn) {
    stop();
    impl_->fn = std::move(fn);
    if (milliseconds < 1 || !impl_->watch.add) return false;
    const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) return false;
    itimerspec spec{};
    spec.it_interval.tv_sec = milliseconds / 1000;
    spec.it_interval.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    spec.it_value = spec.it_interval;
    if (::timerfd_settime(fd, 0, &spec, nullptr) != 0 || !impl_->watch.add(fd)) {
        ::close(fd);
        return false;
    }
    impl_->fd = fd;
    return true;
}

void MainTimer::stop() {
    if (impl_->fd < 0) return;
    if (impl_->watch.remove) impl_->watch.remove(impl_->fd);
    ::close(impl_->fd);
    impl_->fd = -1;
}

bool MainTimer::running() const { return impl_->fd >= 0; }

bool MainTimer::serveFd(int fd) {
    if (fd < 0 || fd != impl_->fd) return false;
    std::uint64_t expirations = 0;
    // Level-triggered: reading the count clears the readable state. Missed
    // intervals make one call, not a burst.
    if (::read(fd, &expirations, sizeof expirations) == sizeof expirations && expirations > 0 &&
        impl_->fn)
        impl_->fn();
    return true;
}

}  // namespace orvane::plugin
