// The Windows main-thread timer, driven by this thread's own message loop.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>

#include "plugin/view/main_timer.h"

namespace orvane::plugin {
namespace {

using Clock = std::chrono::steady_clock;

// Runs this thread's message loop until `done` answers true or `limit` passes;
// answers whether `done` did. `seen` receives every timer message dispatched.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
               MSG* lastTimerMessage = nullptr) {
    // The limit is measured on the steady clock and checked between rounds, so a slow callback can
    // overrun it.
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        // Asked before each wait, so a condition that already holds returns without pumping a
        // message.
        if (done()) return true;
        // With no handles this waits for queue input alone. The 5 ms cap brings the loop back to
        // `done` and the deadline even when no message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The copy keeps wParam, the timer id, and lParam, the timer procedure, so a test can
            // post the same message again.
            if (msg.message == WM_TIMER && lastTimerMessage) *lastTimerMessage = msg;
            // For a WM_TIMER message whose lParam holds a procedure, dispatching calls that
            // procedure directly, so no window is needed.
            DispatchMessageW(&msg);
        }
    }
    // Asked once more because the last round may have met the condition just as the limit passed.
    return done();
}

void pumpFor(std::chrono::milliseconds time) {
    pumpUntil([] { return false; }, time);
}

TEST(MainTimerWin, FiresRepeatedlyFromOneIntervalAfterStart) {
    MainTimer timer;
    int calls = 0;
    const auto started = Clock::now();
    Clock::time_point first;
    ASSERT_TRUE(timer.start(30, [&] {
        // The post-increment makes only the first call record its time; later ticks leave `first`
        // alone.
        if (calls++ == 0) first = Clock::now();
    }));
    EXPECT_TRUE(timer.running());
    ASSERT_TRUE(pumpUntil([&] { return calls >= 3; }, std::chrono::seconds(5)));
    EXPECT_GE(first - started, std::chrono::milliseconds(20));  // the system's timer granularity
}

TEST(MainTimerWin, TwoTimersAreIndependent) {
    MainTimer a, b;
    int callsA = 0, callsB = 0;
    ASSERT_TRUE(a.start(10, [&] { ++callsA; }));
    ASSERT_TRUE(b.start(10, [&] { ++callsB; }));
    ASSERT_TRUE(pumpUntil([&] { return callsA > 0 && callsB > 0; }, std::chrono::seconds(5)));

    a.stop();
    EXPECT_FALSE(a.running());
    EXPECT_TRUE(b.running());
    const int stoppedAt = callsA;
    const int bAt = callsB;
    // Three more ticks of `b` show that time and messages went on after `a` stopped, so an
    // unchanged `callsA` means something.
    ASSERT_TRUE(pumpUntil([&] { return callsB >= bAt + 3; }, std::chrono::seconds(5)));
    EXPECT_EQ(callsA, stoppedAt);
}

TEST(MainTimerWin, StopWithoutStartOrTwiceDoesNothing) {
    MainTimer timer;
    timer.stop();
    EXPECT_FALSE(timer.running());
    int calls = 0;
    ASSERT_TRUE(timer.start(10, [&] { ++calls; }));
    timer.stop();
    timer.stop();
    EXPECT_FALSE(timer.running());
    // 60 ms is room for several 10 ms intervals, so a system timer that outlived the stop would
    // show up in `calls`.
    pumpFor(std::chrono::milliseconds(60));
    EXPECT_EQ(calls, 0);
}

TEST(MainTimerWin, StartingAgainReplacesFunctionAndSystemTimer) {
    MainTimer timer;
    int oldCalls = 0, newCalls = 0;
    ASSERT_TRUE(timer.start(10, [&] { ++oldCalls; }));
    ASSERT_TRUE(pumpUntil([&] { return oldCalls > 0; }, std::chrono::seconds(5)));
    ASSERT_TRUE(timer.start(10, [&] { ++newCalls; }));
    // Read after the restart: start() has stopped the old timer and dropped its id from the map by
    // then, and nothing is pumped in between.
    const int oldAt = oldCalls;
    ASSERT_TRUE(pumpUntil([&] { return newCalls >= 3; }, std::chrono::seconds(5)));
    EXPECT_EQ(oldCalls, oldAt) << "one timer never has two system timers";
}

TEST(MainTimerWin, MessageThatArrivesAfterStopCallsNothing) {
    int calls = 0;
    MSG message{};
    auto timer = std::make_unique<MainTimer>();
    ASSERT_TRUE(timer->start(10, [&] { ++calls; }));
    ASSERT_TRUE(pumpUntil([&] { return calls > 0; }, std::chrono::seconds(5), &message));
    ASSERT_EQ(message.message, static_cast<UINT>(WM_TIMER));

    // The same message once more, as if it had been queued before the stop,
    // then again after the timer itself is gone.
    timer->stop();
    const int at = calls;
    // The lParam still leads to the timer procedure, so it does run; it finds no entry for the id
    // in the map and returns before touching a timer.
    PostThreadMessageW(GetCurrentThreadId(), WM_TIMER, message.wParam, message.lParam);
    pumpFor(std::chrono::milliseconds(30));
    timer.reset();
    PostThreadMessageW(GetCurrentThreadId(), WM_TIMER, message.wParam, message.lParam);
    pumpFor(std::chrono::milliseconds(30));
    EXPECT_EQ(calls, at);
}

TEST(MainTimerWin, CallbackMayRestartOrDestroyItsOwnTimer) {
    auto timer = std::make_unique<MainTimer>();
    int first = 0, second = 0;
    ASSERT_TRUE(timer->start(10, [&] {
        ++first;
        // Restarting replaces the stored function while the outer one is still running; the shared
        // pointer held by the timer procedure keeps the running one alive.
        timer->start(10, [&] {
            ++second;
            timer.reset();  // the plug-in goes away from inside its own tick
        });
    }));
    ASSERT_TRUE(pumpUntil([&] { return timer == nullptr; }, std::chrono::seconds(5)));
    // Time for a stray tick of either system timer, which would push a count past 1.
    pumpFor(std::chrono::milliseconds(40));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace orvane::plugin
