// The synth's modulation: the matrix slots on logarithmic and linear scales, the
// sources they read (LFOs with fade and sync, envelopes, velocity, wheel), and the
// envelope timing as it reaches the output.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/dsp/math.h"
#include "engine/modules/synth/envelope.h"
#include "engine/testing/synth_runner.h"

namespace orvane::modules::synth {
namespace {

using orvane::testing::makeZone;
using orvane::testing::StereoSignal;
using orvane::testing::Synth;
using orvane::testing::SynthRunner;

constexpr int kBlock = 32;
constexpr int kCutoff = 13;  // "filter1.cutoff"

enum Source { kLfo1 = 1, kEnv1 = 4, kVelocity = 7, kModWheel = 9 };
enum Destination { kPan = 6, kFilter1Cutoff = 7 };

// Slot s (1 to 16) of the matrix.
void slot(std::map<std::string, float>& settings, int s, float source, float dest, float amount,
          float via = 0.0f) {
    const std::string prefix = "mod" + std::to_string(s) + ".";
    settings[prefix + "source"] = source;
    settings[prefix + "dest"] = dest;
    settings[prefix + "amount"] = amount;
    settings[prefix + "via"] = via;
}

// The voice's modulated value of `setting` after one note of velocity `velocity`.
float modulated(std::map<std::string, float> settings, int setting, float velocity = 1.0f,
                float wheel = 0.0f) {
    SynthRunner s(settings);
    s.synth().modWheel(wheel);
    s.synth().noteOn(60, velocity, 0);
    s.run(kBlock);
    return s.voice(0).to[static_cast<size_t>(setting)];
}

TEST(SynthMatrix, HalfTheVelocityMovesTheCutoffHalfItsLogRange) {
    std::map<std::string, float> settings = {{"filter1.cutoff", 20.0f}};
    slot(settings, 1, kVelocity, kFilter1Cutoff, 0.5f);
    EXPECT_NEAR(modulated(settings, kCutoff), 632.456f, 0.01f);  // 20 x 1000^0.5
    EXPECT_NEAR(modulated(settings, kCutoff, 0.5f), 20.0f * std::pow(1000.0f, 0.25f), 0.01f);

    // A second slot moves it on to the maximum; a third cannot pass it.
    slot(settings, 2, kVelocity, kFilter1Cutoff, 0.5f);
    EXPECT_EQ(modulated(settings, kCutoff), 20000.0f);
    slot(settings, 3, kVelocity, kFilter1Cutoff, 0.5f);
    EXPECT_EQ(modulated(settings, kCutoff), 20000.0f);
    // A negative amount moves down and stops at the minimum.
    slot(settings, 4, kVelocity, kFilter1Cutoff, -1.0f);
    slot(settings, 5, kVelocity, kFilter1Cutoff, -1.0f);
    EXPECT_EQ(modulated(settings, kCutoff), 20.0f);
}

TEST(SynthMatrix, LinearSettingsMoveInUnitsOfTheirRangeScaledByTheVia) {
    const int pan = SynthRunner().index("pan");
    struct Case {
        const char* name;
        float via;
        float wheel;
        float expected;
    };
    for (const Case& c :
         {Case{"no via", 0.0f, 0.0f, 0.5f}, Case{"wheel at half", kModWheel, 0.5f, 0.0f + 0.25f},
          Case{"wheel down", kModWheel, 0.0f, 0.0f},
          // An LFO via reads 0 to 1: lfo1 starts at sine phase 0, that is 0.5.
          Case{"lfo at its midpoint", kLfo1, 0.0f, 0.25f}}) {
        std::map<std::string, float> settings;
        slot(settings, 1, kVelocity, kPan, 0.25f, c.via);
        EXPECT_FLOAT_EQ(modulated(settings, pan, 1.0f, c.wheel), c.expected) << c.name;
    }
}

TEST(SynthMatrix, OffSlotsOrMatrixLeaveThePlainValues) {
    std::map<std::string, float> settings = {{"filter1.cutoff", 20.0f}};
    slot(settings, 1, kVelocity, kFilter1Cutoff, 1.0f);
    slot(settings, 2, 0.0f, kPan, 1.0f);         // source "off"
    slot(settings, 3, kVelocity, 0.0f, 1.0f);    // dest "off"
    slot(settings, 4, kVelocity, 166.0f, 1.0f);  // beyond the destinations
    settings["layout.matrix"] = 0.0f;
    SynthRunner s(settings);
    s.synth().noteOn(60, 1.0f, 0);
    s.run(kBlock);
    const Synth::Voice& v = s.voice(0);
    for (int i = 0; i < Synth::built().plainCount; ++i)
        ASSERT_EQ(v.to[static_cast<size_t>(i)], s.synth().value(i)) << i;

    s.set("layout.matrix", 1.0f);
    s.synth().noteOn(62, 1.0f, 0);
    s.run(kBlock);
    EXPECT_EQ(s.voice(1).to[kCutoff], 20000.0f);
    for (int i = 0; i < Synth::built().plainCount; ++i) {
        if (i == kCutoff) continue;
        ASSERT_EQ(s.voice(1).to[static_cast<size_t>(i)], s.synth().value(i)) << i;
    }
}

TEST(SynthMatrix, ModulationRampsAcrossTheBlockFromTheLastBlocksEnd) {
    std::map<std::string, float> settings = {{"filter1.cutoff", 20.0f}};
    slot(settings, 1, kEnv1, kFilter1Cutoff, 1.0f);
    SynthRunner s(settings);
    s.synth().noteOn(60, 1.0f, 16);
    s.run(kBlock);
    const Synth::Voice& v = s.voice(0);
    // A new note starts without a ramp: at its trigger envelope 1 stood at 0.
    EXPECT_EQ(v.from[kCutoff], 20.0f);
    EXPECT_EQ(v.to[kCutoff], 20.0f);
    s.run(kBlock);
    EXPECT_EQ(v.from[kCutoff], 20.0f);
    EXPECT_GT(v.to[kCutoff], 20.0f);  // sampled at the block's start: 16 frames of attack
    const float previous = v.to[kCutoff];
    s.run(kBlock);
    EXPECT_EQ(v.from[kCutoff], previous);
    EXPECT_GT(v.to[kCutoff], previous);
}

TEST(SynthLfo, AnLfoSourceNeedsTheLayoutToHoldIt) {
    for (const float lfos : {0.0f, 1.0f}) {
        std::map<std::string, float> settings = {{"layout.lfos", lfos}, {"lfo1.shape", 4}};
        slot(settings, 1, kLfo1, kPan, 1.0f);
        // A square at phase 0 is 1; with no LFO in the layout the slot adds nothing.
        EXPECT_EQ(modulated(settings, SynthRunner().index("pan")), lfos == 0.0f ? 0.0f : 1.0f);
    }
}

TEST(SynthLfo, FreeLfosAreSharedAndRetriggeredOnesStartAtEachNote) {
    for (const float mode : {0.0f, 1.0f}) {
        SynthRunner s({{"lfo1.mode", mode}, {"lfo1.rate", 3.0f}});
        s.synth().noteOn(60, 1.0f, 0);
        s.run(kBlock * 100);
        s.synth().noteOn(64, 1.0f, 0);
        s.run(kBlock * 2);
        const float first = s.synth().source(s.voice(0), kLfo1);
        const float second = s.synth().source(s.voice(1), kLfo1);
        if (mode == 0.0f) {
            EXPECT_EQ(first, second);
            EXPECT_NE(first, 0.0f);
        } else {
            // The second note's LFO moved one block from phase 0: sin(2 pi 3 Hz x 32 / 48000).
            EXPECT_NEAR(second, std::sin(2.0 * dsp::kPi * 3.0 * kBlock / 48000.0), 1e-6);
            EXPECT_NE(first, second);
        }
    }
}

TEST(SynthLfo, FadeRisesLinearlyOverItsTime) {
    // A square at a rate so slow that it stays at 1, faded in over 2 s.
    SynthRunner s({{"lfo1.shape", 4}, {"lfo1.rate", 0.01f}, {"lfo1.fade", 2.0f}});
    s.synth().noteOn(60, 1.0f, 0);
    s.run(kBlock);
    EXPECT_EQ(s.synth().source(s.voice(0), kLfo1), 0.0f);  // from 0 at the note-on
    s.run(48000);
    EXPECT_NEAR(s.synth().source(s.voice(0), kLfo1), 0.5, 1e-6);
    s.run(48000 * 2);
    EXPECT_EQ(s.synth().source(s.voice(0), kLfo1), 1.0f);
}

TEST(SynthLfo, SyncedRatesFollowTheTempo) {
    SynthRunner s({{"lfo1.sync", 1}, {"lfo2.sync", 1}, {"lfo2.division", 7}});
    EXPECT_DOUBLE_EQ(s.synth().lfoHz(0, 5.0f), 2.0);  // "1/4" at 120 bpm
    EXPECT_DOUBLE_EQ(s.synth().lfoHz(2, 5.0f), 5.0);  // not synced
    s.synth().setTempo(90.0);
    EXPECT_DOUBLE_EQ(s.synth().lfoHz(1, 5.0f), 3.0);  // "1/8" at 90 bpm
}

TEST(SynthSources, EnvelopesVelocityKeyAndWheel) {
    SynthRunner s({{"layout.envelopes", 0}});  // one envelope
    s.synth().modWheel(0.25f);
    s.synth().pitchBend(-0.5f);
    s.synth().noteOn(90, 0.6f, 0);
    s.run(kBlock);
    const Synth::Voice& v = s.voice(0);
    const Synth& synth = s.synth();
    EXPECT_EQ(synth.source(v, kEnv1), v.envelopes[0].level);
    EXPECT_GT(synth.source(v, kEnv1), 0.0f);
    EXPECT_EQ(synth.source(v, kEnv1 + 1), 0.0f);  // env2 is not in the layout
    EXPECT_EQ(synth.source(v, kVelocity), 0.6f);
    EXPECT_FLOAT_EQ(synth.source(v, 8), 0.5f);  // key: (90 - 60) / 60
    EXPECT_EQ(synth.source(v, kModWheel), 0.25f);
    EXPECT_EQ(synth.source(v, 10), -0.5f);
    EXPECT_EQ(synth.source(v, 11), 0.0f);  // pressure
    EXPECT_EQ(synth.source(v, 12), 0.0f);  // timbre
    EXPECT_EQ(synth.source(v, 13), v.random);
    EXPECT_EQ(synth.source(v, 0), 0.0f);
}

// A voice whose output is its envelope 1 level: one sample oscillator on a constant 1,
// unfiltered, at 0 dB and without velocity scaling.
struct EnvelopeProbe {
    SynthRunner s;
    explicit EnvelopeProbe(float attack)
        : s({{"layout.oscillators", 0},
             {"osc1.type", 3},
             {"osc1.level", 1.0f},
             {"layout.filters", 0},
             {"level", 0.0f},
             {"env1.velocity", 0.0f},
             {"env1.sustain", 1.0f},
             {"env1.attack", attack}}) {
        s.synth().oscillatorSection().zones[0] = {
            makeZone(std::vector<float>(64, 1.0f), 48000.0, true)};
    }
};

TEST(SynthEnvelope, AttacksReachOneAtTheFramesTheirTimesGive) {
    for (const auto& [attack, frames] : {std::pair{0.001f, 64}, std::pair{0.005f, 320}}) {
        EnvelopeProbe probe(attack);
        probe.s.synth().noteOn(60, 1.0f, 0);
        const StereoSignal out = probe.s.run(1024);
        for (int n = 0; n < frames - 1; ++n) ASSERT_LT(out.left[static_cast<size_t>(n)], 1.0f) << n;
        EXPECT_GT(out.left[0], 0.0f);
        EXPECT_EQ(out.left[static_cast<size_t>(frames - 1)], 1.0f)
            << attack;  // the 64th or 320th frame
        EXPECT_EQ(out.left[1023], 1.0f);
    }
}

}  // namespace
}  // namespace orvane::modules::synth
