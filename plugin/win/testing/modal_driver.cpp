/*
 * A timer with no window of its own posts to this thread, so whichever modal loop is running
 * dispatches it to onTimer. That static callback finds the driver through a thread-local pointer.
 * Each tick then runs one step, waits, or gives up.
 */
#include "plugin/win/testing/modal_driver.h"

#include <utility>

namespace orvane::plugin::testing {
namespace {

constexpr UINT kTickMs = 20;
constexpr int kPatienceTicks = 150;  // 3 s without the window, or after the last step

ModalDriver*& activeDriver() {
    thread_local ModalDriver* driver = nullptr;
    return driver;
}

}  // namespace

ModalDriver::ModalDriver(Find find, std::vector<Step> steps, Step close)
    : find_(std::move(find)), steps_(std::move(steps)), close_(std::move(close)) {
    activeDriver() = this;
    timer_ = SetTimer(nullptr, 0, kTickMs, &ModalDriver::onTimer);
}

ModalDriver::~ModalDriver() {
    if (timer_) KillTimer(nullptr, timer_);
    if (activeDriver() == this) activeDriver() = nullptr;
}

void CALLBACK ModalDriver::onTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (ModalDriver* driver = activeDriver()) driver->tick();
}

void ModalDriver::tick() {
    if (timedOut_) return;
    HWND window = find_();
    const bool stepsLeft = stepsRun_ < static_cast<int>(steps_.size());
    if (window && stepsLeft) {
        // The count rises before the step runs, so a tick inside a nested loop opened by the step
        // cannot repeat it.
        steps_[static_cast<std::size_t>(stepsRun_++)](window);
        idleTicks_ = 0;
        return;
    }
    if (!window && !stepsLeft) return;  // done: the loop ended after the last step
    if (++idleTicks_ < kPatienceTicks) return;
    // Set before close_ runs, so ticks dispatched meanwhile return at once.
    timedOut_ = true;
    close_(window);
}

HWND ModalDriver::openMenu() {
    HWND menu = FindWindowW(L"#32768", nullptr);
    return menu && IsWindowVisible(menu) ? menu : nullptr;
}

void ModalDriver::pressKeys(HWND window, std::initializer_list<WPARAM> keys) {
    for (WPARAM key : keys) {
        PostMessageW(window, WM_KEYDOWN, key, 1);
        // Bits 30 and 31 say the key was down and is being released.
        PostMessageW(window, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    }
}

}  // namespace orvane::plugin::testing
