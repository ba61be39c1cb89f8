// A rescan clock for tests: records each pause and, instead of waiting, runs
// the test's next step; the step's answer says whether scanning goes on.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "studio/src/midi/rescan_clock.h"

namespace orvane_studio::midi {

class FakeClock final : public RescanClock {
public:
    // `step` gets the number of the pause (1 for the first).
    explicit FakeClock(std::function<bool(int pause)> step) : step_(std::move(step)) {}

    bool wait(std::chrono::milliseconds delay) override {
        int pause = 0;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            pauses_.push_back(delay);
            pause = static_cast<int>(pauses_.size());
        }
        return step_(pause);
    }

    std::vector<std::chrono::milliseconds> pauses() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return pauses_;
    }

private:
    std::function<bool(int)> step_;
    mutable std::mutex lock_;
    std::vector<std::chrono::milliseconds> pauses_;
};

}  // namespace orvane_studio::midi
