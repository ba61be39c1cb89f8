/*
 * Sleeps through the pause, then always tells the scan loop to continue.
 */
#include "studio/src/midi/rescan_clock.h"

#include <thread>

namespace orvane_studio::midi {

bool SleepingClock::wait(std::chrono::milliseconds delay) {
    std::this_thread::sleep_for(delay);
    return true;
}

}  // namespace orvane_studio::midi
