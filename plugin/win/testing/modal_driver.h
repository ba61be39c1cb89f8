// Drives a modal loop of this thread (a popup menu, a dialog) from inside it,
// as a user would: a thread timer, whose messages the loop dispatches, looks
// for the loop's window and runs one step on it per tick. A loop whose window
// does not show, or that is still open a bounded time after the last step, is
// closed by `close` (given the window, or null when none was found) and the
// driver reports that it timed out, so a test fails
// rather than hangs. One driver at a time per thread.
#pragma once

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace orvane::plugin::testing {

class ModalDriver {
public:
    using Find = std::function<HWND()>;
    using Step = std::function<void(HWND)>;

    ModalDriver(Find find, std::vector<Step> steps, Step close);
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // Steps run so far (a step runs only while the window is there).
    int stepsRun() const { return stepsRun_; }
    bool timedOut() const { return timedOut_; }

    // The visible window of the popup menu that is open, or null.
    static HWND openMenu();
    // Key presses posted to `window` (a menu's, or a dialog's control), in order.
    static void pressKeys(HWND window, std::initializer_list<WPARAM> keys);

private:
    static void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD);
    void tick();

    Find find_;
    std::vector<Step> steps_;
    Step close_;
    UINT_PTR timer_ = 0;
    int stepsRun_ = 0;
    int idleTicks_ = 0;  // ticks since the last step (or the start)
    bool timedOut_ = false;
};

}  // namespace orvane::plugin::testing
