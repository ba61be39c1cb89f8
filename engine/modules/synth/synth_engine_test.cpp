// The synth inside the engine: note events with the sustain pedal reach the voices.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/project_builder.h"

namespace orvane {
namespace {

using testing::EngineHarness;
using testing::noteOff;
using testing::noteOn;
using testing::ProjectBuilder;
using testing::StereoBlock;
using testing::sustain;

bool silent(const StereoBlock& b) {
    for (size_t n = 0; n < b.left.size(); ++n)
        if (b.left[n] != 0.0f || b.right[n] != 0.0f) return false;
    return true;
}

TEST(SynthInEngine, EveryVoiceEndsWhenThePedalLiftsOffAHundredNotes) {
    EngineHarness h;
    h.start(ProjectBuilder().node("synth", "synth").connect("synth", "out"));
    h.run(32, {}, {sustain(1)});
    // 100 keys struck and let go under the pedal, ten per block: the voices end up
    // sounding the last 16 (notes 94 to 109).
    for (int block = 0; block < 10; ++block) {
        std::vector<NoteEvent> events;
        for (int k = 0; k < 10; ++k) events.push_back(noteOn(10 + block * 10 + k, 0.8f, k));
        for (int k = 0; k < 10; ++k) events.push_back(noteOff(10 + block * 10 + k, 20 + k));
        h.run(32, {}, events);
    }
    ASSERT_FALSE(silent(h.run(4800)));
    // Lifting the pedal sends all 100 note-offs at once, in ascending note order.
    h.run(32, {}, {sustain(0)});
    for (int i = 0; i < 72; ++i) h.run(1000);  // 1.5 s: every release has run out
    EXPECT_TRUE(silent(h.run(1024)));
}

TEST(SynthInEngine, PlaysANoteAtItsPitch) {
    EngineHarness h;
    h.start(ProjectBuilder()
                .node("synth", "synth",
                      {{"layout.oscillators", "1"}, {"osc1.wave", "sine"}, {"drift", 0}})
                .connect("synth", "out"));
    h.run(32, {}, {noteOn(69, 1.0f)});
    h.run(4800);
    const StereoBlock out = h.run(4800);  // 0.1 s: 44 cycles of 440 Hz
    int rising = 0;
    for (size_t n = 1; n < out.left.size(); ++n)
        rising += out.left[n - 1] < 0.0f && out.left[n] >= 0.0f ? 1 : 0;
    EXPECT_NEAR(rising, 44, 1);
}

}  // namespace
}  // namespace orvane
