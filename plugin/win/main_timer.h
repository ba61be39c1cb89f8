// The shell's own repeating timer on the host's main thread, used when the
// host offers no timer of its own. Windows: a thread timer (no window) whose
// messages reach the thread that started it through that thread's message
// loop. Main thread only.
#pragma once

#include <functional>
#include <memory>

namespace orvane::plugin {

class MainTimer {
public:
    MainTimer();
    ~MainTimer();  // stops
    MainTimer(const MainTimer&) = delete;
    MainTimer& operator=(const MainTimer&) = delete;

    // Stops a running timer, keeps `fn` (replacing the previous one) and calls
    // it every `milliseconds` from one interval after now. False when the
    // system made no timer (the timer stays stopped; the function is kept).
    bool start(int milliseconds, std::function<void()> fn);
    // Stops the timer; the function stays. Nothing when not running.
    void stop();
    bool running() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::plugin
