#include "studio/src/midi/rtmidi_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "studio/src/midi/fake_clock.h"
#include "studio/src/midi/midi.h"

namespace orvane_studio::midi {
namespace {

using namespace std::chrono_literals;

bool has_sequencer() { return ::access("/dev/snd/seq", R_OK | W_OK) == 0; }

TEST(RtMidiBackend, MakesNoClientWithoutTheSequencerDevice) {
    RtMidiBackend backend("/nonexistent/snd/seq");
    EXPECT_EQ(backend.create_client("Orvane Studio"), nullptr);
}

TEST(RtMidiBackend, TurnsAFailureOfRtMidiIntoNoClient) {
    // With a device node present, RtMidi itself opens the ALSA sequencer: on a
    // machine without one it fails (and says so on the standard error stream),
    // which must come back as no client rather than an exception.
    RtMidiBackend backend("/dev/null");
    const auto client = backend.create_client("Orvane Studio");
    if (has_sequencer()) {
        ASSERT_NE(client, nullptr);
        // Whatever ports exist, each has a readable name or none, and
        // listing them does not throw.
        for (unsigned i = 0; i < client->port_count(); ++i) client->port_name(i);
    } else {
        EXPECT_EQ(client, nullptr);
    }
}

TEST(RtMidiBackend, WithoutASequencerTheThreadKeepsRetrying) {
    if (has_sequencer()) GTEST_SKIP() << "this machine has an ALSA sequencer";
    // A device node that exists lets RtMidi try, and fail, at every scan.
    RtMidiBackend backend("/dev/null");
    ConnectedInputs connected;
    FakeClock clock([](int pause) { return pause < 3; });
    midi_thread(
        backend, clock, [](int, int, float) {}, connected);
    EXPECT_TRUE(connected.names().empty());
    EXPECT_EQ(clock.pauses(), (std::vector<std::chrono::milliseconds>(3, 2000ms)));
}

}  // namespace
}  // namespace orvane_studio::midi
