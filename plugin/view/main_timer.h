// The shell's own main-thread timer, used when the host offers no timer of its
// own. One back end per platform (linux/main_timer_linux.cpp, win/, mac/).
#pragma once

#include <functional>
#include <memory>

namespace orvane::plugin {

class MainTimer {
public:
    // Platforms whose timer is a file descriptor that the host's event loop
    // watches (Linux: a timerfd served through the host's posix-fd support)
    // hand it over through these two functions; other platforms ignore them.
    struct FdWatch {
        std::function<bool(int fd)> add;  // false when the host refuses
        std::function<void(int fd)> remove;
    };

    MainTimer();
    ~MainTimer();
    MainTimer(const MainTimer&) = delete;
    MainTimer& operator=(const MainTimer&) = delete;

    void setFdWatch(FdWatch watch);

    // Stops a running timer, keeps `fn` and calls it every `milliseconds` on the
    // main thread from one interval after now. False when the platform could
    // not start a timer (the function is kept all the same).
    bool start(int milliseconds, std::function<void()> fn);
    // Stops the timer; the function stays.
    void stop();
    bool running() const;

    // For file-descriptor timers: the host reports `fd` readable. Calls the
    // function once when `fd` is the timer's and it has expired; false when
    // `fd` is not the timer's.
    bool serveFd(int fd);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::plugin
