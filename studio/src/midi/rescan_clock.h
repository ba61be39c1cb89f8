// The pause between two scans of the MIDI inputs, behind a seam so that tests
// run many scans without waiting.
#pragma once

#include <chrono>

namespace orvane_studio::midi {

class RescanClock {
public:
    virtual ~RescanClock() = default;
    // Waits `delay`. False ends the scanning (only test clocks say so).
    virtual bool wait(std::chrono::milliseconds delay) = 0;
};

// Sleeps the calling thread; scans for ever.
class SleepingClock final : public RescanClock {
public:
    bool wait(std::chrono::milliseconds delay) override;
};

}  // namespace orvane_studio::midi
