// Windows main-thread timer: SetTimer without a window. The system hands the
// timer procedure only the timer's id, so one process-wide map (one per loaded
// copy of the shell) leads from the id to its timer. The messages come through
// the host's message loop: no file descriptor to hand over. Only the thread that runs
// the host's message loop touches the map: no lock.
#include <windows.h>

#include <map>

#include "plugin/view/main_timer.h"

namespace orvane::plugin {

struct MainTimer::Impl {
    static void CALLBACK fire(HWND, UINT, UINT_PTR id, DWORD);
    static std::map<UINT_PTR, Impl*>& timerMap();

    // Shared so that a callback that restarts or destroys its own timer keeps
    // running on a function that is still alive.
    std::shared_ptr<std::function<void()>> callback;
    UINT_PTR id = 0;
};

std::map<UINT_PTR, MainTimer::Impl*>& MainTimer::Impl::timerMap() {
    static std::map<UINT_PTR, Impl*> map;
    return map;
}

void CALLBACK MainTimer::Impl::fire(HWND, UINT, UINT_PTR id, DWORD) {
    auto& map = timerMap();
    const auto found = map.find(id);
    // A message queued before its timer stopped finds nothing.
    if (found == map.end()) return;
    const std::shared_ptr<std::function<void()>> callback = found->second->callback;
    if (callback && *callback) (*callback)();
}

MainTimer::MainTimer() : impl_(std::make_unique<Impl>()) {}

MainTimer::~MainTimer() { stop(); }

void MainTimer::setFdWatch(FdWatch) {}

bool MainTimer::serveFd(int) { return false; }

bool MainTimer::start(int milliseconds, std::function<void()> fn) {
    stop();
    impl_->callback = std::make_shared<std::function<void()>>(std::move(fn));
    const UINT interval = milliseconds > 0 ? static_cast<UINT>(milliseconds) : USER_TIMER_MINIMUM;
    impl_->id = SetTimer(nullptr, 0, interval, &Impl::fire);
    if (impl_->id == 0) return false;
    Impl::timerMap()[impl_->id] = impl_.get();
    return true;
}

void MainTimer::stop() {
    if (!impl_ || impl_->id == 0) return;
    KillTimer(nullptr, impl_->id);
    Impl::timerMap().erase(impl_->id);
    impl_->id = 0;
}

bool MainTimer::running() const { return impl_ && impl_->id != 0; }

}  // namespace orvane::plugin
