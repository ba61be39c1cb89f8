// The oscillator section: block decoding, unison, FM routes, sync and ring, wavetable
// fallback, and sample zones (pitch, round-robin, loops and one-shots).
#include "engine/modules/synth/oscillators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/dsp/math.h"
#include "engine/modules/synth/envelope.h"
#include "engine/testing/signal.h"
#include "engine/testing/synth_runner.h"

namespace orvane::modules::synth {
namespace {

using orvane::testing::makeZone;
using orvane::testing::StereoSignal;
using orvane::testing::Synth;
using orvane::testing::SynthRunner;
using orvane::testing::synthValues;

constexpr double kRate = 48000.0;
// The runs below are mostly whole multiples of this block, and `left[31]` in the round-robin test
// is the last frame of one block.
constexpr int kBlock = 32;

// The instance's oscillator section decoded from plain values, with one voice.
struct Section {
    // Held by value, so a user table set on one Section's oscillators does not reach another's.
    Oscillators osc = Synth::built().oscillators;
    std::vector<float> values;
    Oscillators::Voice voice;
    Noise noise;

    // The order matters: `prepare` first, then `block` decodes the settings shared by the voices,
    // then `voiceBlock` derives this voice's own tables and routes from them. A test that changes
    // `values` or `userTables` afterwards must call `block` again, and `voiceBlock` too if it
    // reads the voice.
    explicit Section(const std::map<std::string, float>& overrides)
        : values(synthValues(overrides)) {
        osc.prepare(kRate);
        osc.block(values.data(), kRate);
        osc.voiceBlock(voice, values.data(), kRate);
    }

    void start(int note) { osc.start(voice, note, 1.0f, false, noise); }

    // One frame at `pitch`, the plain values held.
    float frame(double pitch, float* right = nullptr) {
        // Both ends of the block's value range point at the same array, so a value read between
        // them stays constant from frame to frame. Sums start at zero and the left side is
        // returned; the right is written only when the caller asks for it.
        VoiceContext ctx;
        ctx.pitch = pitch;
        ctx.from = values.data();
        ctx.to = values.data();
        float l = 0.0f, r = 0.0f;
        osc.sample(voice, ctx, kRate, noise, l, r);
        if (right) *right = r;
        return l;
    }
};

TEST(OscillatorBlock, DecodesCountsChoicesAndRatios) {
    // Most of these values are choice indices, not the quantities themselves: 5 for
    // `layout.oscillators` means six oscillators, 0 for `osc3.octave` means three octaves down,
    // and 8 for `osc4.unison` means twelve copies.
    Section six({{"layout.oscillators", 5},
                 {"osc1.fmRatio", 0},
                 {"osc2.fmRatio", 3},
                 {"osc3.octave", 0},
                 {"osc4.unison", 8},
                 {"osc5.type", 3},
                 {"osc5.sync", 1},
                 {"osc6.sync", 1},
                 {"osc6.start", 0.5f}});
    const Oscillators& o = six.osc;
    EXPECT_EQ(o.count, 6);
    EXPECT_EQ(o.fmRatio[0], 0.5);
    EXPECT_EQ(o.fmRatio[1], 3.0);
    EXPECT_EQ(o.octave[2], -3);
    EXPECT_EQ(o.octave[0], 0);
    EXPECT_EQ(o.unison[3], 12);
    EXPECT_EQ(o.unison[0], 1);
    EXPECT_FALSE(o.sync[4]);  // a sample oscillator never syncs
    EXPECT_TRUE(o.sync[5]);
    EXPECT_EQ(o.sampleStart[5], 0.5f);
    EXPECT_EQ(o.phaseMode[0], 2);  // "random"
    EXPECT_EQ(o.wave[2], 3);       // oscillator 3 defaults to "pulse"
    // The lowest index still gives one oscillator, so the section is never empty.
    EXPECT_EQ(Section({{"layout.oscillators", 0}}).osc.count, 1);
}

TEST(OscillatorBlock, AMissingUserTableFallsBackToBasic) {
    // Index 9 names the second user table, whose slot is `userTables[1]`; it is empty here, so the
    // pointer must land on built-in table 0. Index 2 is a built-in table and is taken as it is.
    Section s({{"osc1.table", 9}, {"osc2.table", 2}});
    EXPECT_EQ(s.osc.table[0], Wavetable::builtIn()[0].get());
    EXPECT_EQ(s.osc.table[1], Wavetable::builtIn()[2].get());
    auto table = Wavetable::fromSpectra(2, [](double, int j) { return j == 3 ? 1.0 : 0.0; });
    s.osc.userTables[1] = table;
    // The table pointer is resolved in `block`, so filling the slot shows only after decoding
    // again.
    s.osc.block(s.values.data(), kRate);
    EXPECT_EQ(s.osc.table[0], table.get());
}

TEST(OscillatorUnison, SixteenCopiesWithFullDetuneSpanASemitoneEachWay) {
    // Unison index 9 stands for 16 copies.
    Section s({{"osc1.unison", 9}, {"osc1.detune", 1.0f}, {"osc1.width", 1.0f}});
    for (int j = 0; j < 16; ++j) {
        // Spreads the copies evenly from -1 to +1: copy 0 gives -1, copy 7 gives 14/15 - 1 =
        // -0.067, copy 15 gives +1. With an even count no copy sits exactly in the middle.
        const double e = 2.0 * j / 15.0 - 1.0;
        const auto c = static_cast<size_t>(j);
        EXPECT_NEAR(s.voice.unisonRatios[0][c], std::exp2(e / 12.0), 1e-6) << j;
        // Maps the spread to an angle from 0 to a quarter turn, so left² + right² is 2 for every
        // copy and loudness does not depend on position. Copy 7 is at 42 degrees: left 1.051,
        // right 0.946.
        const double theta = (e + 1.0) * dsp::kPi / 4.0;
        EXPECT_NEAR(s.voice.leftGains[0][c], std::sqrt(2.0) * std::cos(theta), 1e-6) << j;
        EXPECT_NEAR(s.voice.rightGains[0][c], std::sqrt(2.0) * std::sin(theta), 1e-6) << j;
    }
    EXPECT_NEAR(s.voice.unisonRatios[0][0], 0.943874, 1e-6);   // a semitone down
    EXPECT_NEAR(s.voice.unisonRatios[0][15], 1.059463, 1e-6);  // a semitone up
    EXPECT_NEAR(s.voice.rightGains[0][0], 0.0, 1e-6);          // hard left ...
    EXPECT_NEAR(s.voice.leftGains[0][15], 0.0, 1e-6);          // ... to hard right

    // One copy (the default) plays at its pitch with gain 1 on both sides.
    Section one({});
    // Index 1 is oscillator 2, left at its defaults. The even spread divides by the count minus
    // one, which is zero here, so a single copy needs its own case: ratio and gains of exactly 1.
    EXPECT_EQ(one.voice.unisonRatios[1][0], 1.0f);
    EXPECT_EQ(one.voice.leftGains[1][0], 1.0f);
    EXPECT_EQ(one.voice.rightGains[1][0], 1.0f);
}

// A voice's unison tables and FM decay coefficients follow every change of what they
// come from, block after block, as a voice made afresh with the latest values has them.
TEST(OscillatorUnison, TablesFollowEveryChangeOfCopiesDetuneWidthDecayAndRate) {
    // Neighbouring steps differ in few settings, so a table that fails to follow one of them shows
    // up at that step. A setting left out of a step returns to its default, as the width does in
    // the sixth.
    const std::vector<std::map<std::string, float>> steps = {
        {{"osc1.unison", 9}, {"osc1.detune", 1.0f}},
        {{"osc1.unison", 9}, {"osc1.detune", 1.0f}},  // unchanged
        {{"osc1.unison", 9}, {"osc1.detune", 0.4f}},
        {{"osc1.unison", 9}, {"osc1.detune", 0.4f}, {"osc1.width", 0.1f}},
        {{"osc1.unison", 3}, {"osc1.detune", 0.4f}, {"osc1.width", 0.1f}},
        {{"osc1.unison", 0}, {"osc1.detune", 0.4f}, {"osc2.fmDecay", 0.02f}},
        {{"osc1.unison", 6}, {"osc2.fmDecay", 3.0f}},
    };
    // This one voice lives through all the steps and carries its earlier tables along, while
    // `fresh` is built anew for every comparison.
    Section kept(steps[0]);
    for (size_t k = 0; k < steps.size(); ++k) {
        // Running the same values at both rates changes the rate alone, which the FM decay
        // coefficient must follow. The next step then returns to 48 kHz.
        for (const double rate : {kRate, 96000.0}) {
            Section fresh(steps[k]);
            kept.values = fresh.values;
            kept.osc.block(kept.values.data(), rate);
            kept.osc.voiceBlock(kept.voice, kept.values.data(), rate);
            fresh.osc.voiceBlock(fresh.voice, fresh.values.data(), rate);
            // The steps touch only oscillators 1 and 2.
            for (int i = 0; i < 2; ++i) {
                const auto o = static_cast<size_t>(i);
                const auto n = static_cast<size_t>(fresh.osc.unison[o]);
                // Only copies in use are compared; after going from 16 copies to fewer, entries
                // past the count carry no meaning. The comparisons are exact because equal inputs
                // must give equal bits.
                for (size_t c = 0; c < n; ++c) {
                    EXPECT_EQ(kept.voice.unisonRatios[o][c], fresh.voice.unisonRatios[o][c]) << k;
                    EXPECT_EQ(kept.voice.leftGains[o][c], fresh.voice.leftGains[o][c]) << k;
                    EXPECT_EQ(kept.voice.rightGains[o][c], fresh.voice.rightGains[o][c]) << k;
                }
                EXPECT_EQ(kept.voice.fmDecayCoef[o], fresh.voice.fmDecayCoef[o]) << k;
            }
        }
    }
}

TEST(OscillatorFm, RoutesRunFromTheLastTargetDownAndNeverIntoASample) {
    // Index 2 gives three oscillators. The route 1 to 3 has amount zero and must take no slot,
    // which leaves two routes.
    Section s(
        {{"layout.oscillators", 2}, {"fm.1to2", 0.5f}, {"fm.3to1", 0.25f}, {"fm.1to3", 0.0f}});
    // Stops the test on a wrong count, since the lines below read the route arrays by index.
    ASSERT_EQ(s.voice.routeCount, 2);
    EXPECT_EQ(s.voice.routeSources[0], 0);
    EXPECT_EQ(s.voice.routeTargets[0], 1);
    EXPECT_EQ(s.voice.routeAmounts[0], 0.5f);
    EXPECT_EQ(s.voice.routeSources[1], 2);
    EXPECT_EQ(s.voice.routeTargets[1], 0);
    EXPECT_TRUE(s.voice.modulator[0]);
    EXPECT_FALSE(s.voice.modulator[1]);
    EXPECT_TRUE(s.voice.modulator[2]);

    Section sample(
        {{"layout.oscillators", 2}, {"osc2.type", 3}, {"fm.1to2", 0.5f}, {"fm.2to3", 0.5f}});
    ASSERT_EQ(sample.voice.routeCount, 1);  // from a sample oscillator, not into one
    EXPECT_EQ(sample.voice.routeSources[0], 1);
    EXPECT_EQ(sample.voice.routeTargets[0], 2);

    // Oscillators beyond the count take no part.
    EXPECT_EQ(Section({{"layout.oscillators", 0}, {"fm.1to2", 1.0f}}).voice.routeCount, 0);
}

TEST(OscillatorFm, AModulatorAtLevelZeroStillRunsAndMovesItsTarget) {
    // Phase choice 1 replaces the default random start, so both sections begin alike. Oscillator 2
    // has level zero, so it adds nothing to the mix itself and any difference must come through
    // the FM route.
    const std::map<std::string, float> base = {{"osc1.type", 2},  {"osc1.phase", 1},
                                               {"osc2.type", 2},  {"osc2.level", 0.0f},
                                               {"osc2.phase", 1}, {"osc2.fine", 0.0f}};
    std::map<std::string, float> routed = base;
    routed["fm.2to1"] = 1.0f;
    Section plain(base), fm(routed);
    plain.start(60);
    fm.start(60);
    double difference = 0.0;
    // 480 frames are 10 ms; the limit of 1.0 asks for a mean difference of only about 0.002 per
    // frame.
    for (int n = 0; n < 480; ++n) difference += std::fabs(plain.frame(60.0) - fm.frame(60.0));
    EXPECT_GT(difference, 1.0);
    // The stored output is taken before the level, so it is nonzero although the oscillator is
    // silent in the mix.
    EXPECT_NE(fm.voice.outputs[1], 0.0f);
    EXPECT_EQ(plain.voice.outputs[1], 0.0f);  // skipped: silent and feeding nothing
}

TEST(OscillatorSync, ASyncedOscillatorRestartsInTheFrameAfterOscillatorOneWraps) {
    Section s({{"osc1.semi", 7.0f}, {"osc1.phase", 1}, {"osc2.phase", 1}, {"osc2.sync", 1}});
    s.start(60);
    // Oscillator 2's phase step per frame. The 0.07 semitones are its default fine tuning, left in
    // place here: about 262.7 Hz, or 0.00547 cycles per frame.
    const double inc2 = 440.0 * std::exp2((60.0 + 0.07 - 69.0) / 12.0) / kRate;
    int restarts = 0;
    for (int n = 0; n < 2000; ++n) {
        // Both are read before the frame runs: the flag was left by the previous frame, and
        // `frame` overwrites it and the phase.
        const bool wrapped = s.voice.firstWrapped;
        const double before = s.voice.phases[1][0];
        s.frame(60.0);
        // A restart sets the phase to zero and then advances it in the same frame, so it ends at
        // one step, 0.00547, not at 0. Without a restart the phase may still wrap by itself, which
        // the next line covers.
        double expected = wrapped ? inc2 : before + inc2;
        if (expected >= 1.0) expected -= 1.0;
        ASSERT_NEAR(s.voice.phases[1][0], expected, 1e-12) << n;
        restarts += wrapped ? 1 : 0;
    }
    // 392 Hz over 2000 frames makes about 16.3 cycles, so at least 15 restarts prove that the sync
    // branch was really exercised.
    EXPECT_GE(restarts, 15);  // oscillator 1 runs at about 392 Hz
}

TEST(OscillatorRing, RingOneMultipliesByOscillatorOnesLastOutput) {
    for (const float ring : {0.0f, 0.5f, 1.0f}) {
        const std::map<std::string, float> base = {{"osc1.phase", 1}, {"osc2.phase", 1}};
        std::map<std::string, float> ringed = base;
        ringed["osc2.ring"] = ring;
        Section plain(base), rung(ringed);
        plain.start(60);
        rung.start(60);
        for (int n = 0; n < 500; ++n) {
            // Must be read before `frame`, which replaces it with this frame's output.
            const float first = rung.voice.outputs[0];  // oscillator 1, previous frame
            plain.frame(60.0);
            rung.frame(60.0);
            // A blend between the dry signal and the product: ring 0 gives a gain of 1, ring 1
            // gives 1.4 times oscillator 1. With ring 0.5 and an output of 0.5 it is 0.35 + 0.5 =
            // 0.85.
            const float g = ring * first * 1.4f + (1.0f - ring);
            ASSERT_FLOAT_EQ(rung.voice.outputs[1], plain.voice.outputs[1] * g) << n;
        }
    }
}

// One voice of a synth whose only oscillator plays sample zones; unfiltered, at 0 dB,
// without drift, with a full sustain.
std::map<std::string, float> sampleSettings(std::map<std::string, float> more = {}) {
    std::map<std::string, float> s = {{"layout.oscillators", 0}, {"osc1.type", 3},
                                      {"osc1.level", 1.0f},      {"layout.filters", 0},
                                      {"level", 0.0f},           {"drift", 0.0f},
                                      {"env1.attack", 0.001f},   {"env1.sustain", 1.0f}};
    // Assigns rather than inserts, so a caller's value replaces the one above of the same name.
    for (const auto& [name, value] : more) s[name] = value;
    return s;
}

int risingCrossings(const std::vector<float>& x) {
    int count = 0;
    // Counts a step from strictly below zero to zero or above, so a sample landing exactly on zero
    // is not counted twice. Fewer than two samples give 0.
    for (size_t n = 1; n < x.size(); ++n) count += x[n - 1] < 0.0f && x[n] >= 0.0f ? 1 : 0;
    return count;
}

TEST(OscillatorSample, ZonesPlayAtTheirRootAndFileRate) {
    // A second of a 1 kHz sine at 44.1 kHz, looped (exactly 1000 cycles), root 60.
    const std::vector<float> sine = orvane::testing::sine(1000.0, 44100.0, 44100);
    SynthRunner s(sampleSettings());
    // The step is 2 for the octave above the root times 44100 / 48000, that is 1.8375 file frames
    // per output frame.
    s.synth().oscillatorSection().zones[0] = {makeZone(sine, 44100.0, true)};
    s.synth().noteOn(72, 1.0f, 0);
    // Lets 20 ms pass, well beyond the 1 ms attack, so the magnitudes are measured at a steady
    // level.
    s.run(960);
    const StereoSignal out = s.run(4800);  // 0.1 s: 200 cycles at 2 kHz
    EXPECT_NEAR(orvane::testing::goertzelMagnitude(out.left, 2000.0, kRate), 1.0, 0.01);
    EXPECT_LT(orvane::testing::goertzelMagnitude(out.left, 1000.0, kRate), 0.01);
    // 4800 frames hold a whole number of cycles of 1900 Hz and of 2000 Hz, so the played tone does
    // not leak into this reading.
    EXPECT_LT(orvane::testing::goertzelMagnitude(out.left, 1900.0, kRate), 0.01);
    EXPECT_NEAR(risingCrossings(out.left), 200, 1);
    EXPECT_EQ(out.left, out.right);  // a mono file plays on both sides
}

TEST(OscillatorSample, ZonesOfTheSameRangeTakeTurnsAcrossVoices) {
    SynthRunner s(sampleSettings());
    // Voices keep pointers to the elements of this vector. All zones must be added before the
    // first note, because growing it later could move them.
    auto& zones = s.synth().oscillatorSection().zones[0];
    zones = {makeZone(std::vector<float>(64, 0.5f), kRate, true),
             makeZone(std::vector<float>(64, -0.5f), kRate, true)};
    // Only zones that hold the key and the velocity take turns.
    zones.push_back(makeZone(std::vector<float>(64, 0.9f), kRate, true));
    // Keeps this zone out of reach of notes 60 to 67; `hiVel` below does the same for
    // full-velocity notes.
    zones.back().lo = 80;
    zones.push_back(makeZone(std::vector<float>(64, 0.7f), kRate, true));
    zones.back().hiVel = 10;

    for (int note : {60, 62, 64, 65, 67}) {
        s.synth().noteOn(note, 1.0f, 0);
        s.run(kBlock);
    }
    // Notes one to five must get zones 0, 1, 0, 1, 0. If the two excluded zones took a turn, the
    // third note would land on index 2.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.voice(i).osc.zone[0], &zones[static_cast<size_t>(i % 2)]) << i;

    // A note again on its own voice: the next zone in turn, heard at once.
    s.synth().allNotesOff();
    s.synth().noteOn(60, 1.0f, 0);
    // Five turns are used up, so the sixth goes to the second zone, whose constant is -0.5, and
    // the seventh to the first, at +0.5. The sign of the output tells which one plays.
    EXPECT_LT(s.run(kBlock).left[31], 0.0f);
    s.synth().noteOn(60, 1.0f, 0);
    EXPECT_GT(s.run(kBlock).left[31], 0.0f);
}

TEST(OscillatorSample, ALoopedSampleStaysInItsLoopWhateverTheStep) {
    // A ramp of 100 frames looped over frames 40 to 44; note 90 steps 5.66 frames.
    std::vector<float> ramp(100);
    // The value at frame k is k / 100, so the output level shows where in the file the voice is
    // reading.
    for (size_t k = 0; k < ramp.size(); ++k) ramp[k] = static_cast<float>(k) / 100.0f;
    SynthRunner s(sampleSettings());
    Zone zone = makeZone(ramp, kRate, true);
    zone.loopStart = 40.0;
    zone.loopEnd = 44.0;
    s.synth().oscillatorSection().zones[0] = {zone};
    s.synth().noteOn(90, 1.0f, 0);
    s.run(kBlock * 4);  // past the attack
    for (int block = 0; block < 100; ++block) {
        const StereoSignal out = s.run(kBlock);
        const double position = s.voice(0).osc.phases[0][0];
        // The step is longer than the four-frame loop, so taking off one loop length is not
        // enough: from 43, a step of 5.66 reaches 48.66, which needs two lengths off to come to
        // 40.66.
        ASSERT_GE(position, 40.0) << block;
        ASSERT_LT(position, 44.0) << block;
        // The ramp read anywhere in the loop (its neighbours included) stays near 0.4.
        for (float v : out.left) ASSERT_NEAR(v, 0.42f, 0.05f);
    }
    EXPECT_TRUE(s.voice(0).active);
}

TEST(OscillatorSample, AnOverflowingStepStaysInsideTheLoop) {
    SynthRunner s(sampleSettings());
    Zone zone = makeZone(std::vector<float>(100, 0.5f), kRate, true);
    zone.tune = 1e6;  // 2^(1e6 / 12) frames per frame is infinite
    s.synth().oscillatorSection().zones[0] = {zone};
    s.synth().noteOn(60, 1.0f, 0);
    const StereoSignal out = s.run(kBlock * 4);
    // An infinite position has no remainder within the loop, and an ordinary wrap would yield NaN.
    // The position must come out as a plain 0 instead.
    EXPECT_EQ(s.voice(0).osc.phases[0][0], 0.0);
    for (float v : out.left) ASSERT_TRUE(std::isfinite(v));
}

TEST(OscillatorSample, AOneShotZoneEndsEvenWhenItsFileLoops) {
    // 20 ms of a constant, with the file's loop, in one-shot play mode.
    SynthRunner s(sampleSettings({{"osc1.playMode", 1}}));
    s.synth().oscillatorSection().zones[0] = {makeZone(std::vector<float>(960, 0.5f), kRate, true)};
    s.synth().noteOn(60, 1.0f, 0);
    // Sent before any audio is rendered, so the release request comes while the whole sample is
    // still to be played.
    s.synth().noteOff(60, 0);
    s.run(kBlock);
    // The note-off waits for the sample.
    EXPECT_TRUE(s.voice(0).releasePending);
    EXPECT_NE(s.voice(0).envelopes[0].stage, Envelope::kRelease);
    // At the root note and file rate the step is 1, so 32 + 960 = 992 frames run past the end of
    // the 960-frame sample.
    s.run(960);
    EXPECT_TRUE(s.voice(0).osc.finished[0]);
    EXPECT_FALSE(s.voice(0).releasePending);
    s.run(kBlock);
    EXPECT_FALSE(s.voice(0).active);  // nothing left to play
    const StereoSignal after = s.run(kBlock);
    for (float v : after.left) EXPECT_EQ(v, 0.0f);
}

TEST(OscillatorSample, AOneShotWithAnotherSourceReleasesWhenTheSampleEnds) {
    SynthRunner s(sampleSettings({{"osc1.playMode", 1}, {"sub.level", 0.5f}}));
    s.synth().oscillatorSection().zones[0] = {makeZone(std::vector<float>(960, 0.5f), kRate, true)};
    s.synth().noteOn(60, 1.0f, 0);
    s.synth().noteOff(60, 0);
    // 320 of the 960 frames have played, so the release must still be waiting; the next run passes
    // the end.
    s.run(kBlock * 10);
    EXPECT_TRUE(s.voice(0).releasePending);
    s.run(960);
    EXPECT_EQ(s.voice(0).envelopes[0].stage, Envelope::kRelease);  // the sub still sounds
    EXPECT_TRUE(s.voice(0).active);
    // One second is ample for the release to fade out and free the voice.
    s.run(48000);
    EXPECT_FALSE(s.voice(0).active);
}

TEST(OscillatorSample, AVoiceWhoseZonesAllMissTheNoteEndsAtOnce) {
    SynthRunner s(sampleSettings());
    Zone zone = makeZone(std::vector<float>(64, 0.5f), kRate, true);
    // The zone's top key lies below note 60, so the voice finds no zone. It must end within its
    // first block instead of holding a silent slot for the length of the note.
    zone.hi = 10;
    s.synth().oscillatorSection().zones[0] = {zone};
    s.synth().noteOn(60, 1.0f, 0);
    const StereoSignal out = s.run(kBlock);
    EXPECT_FALSE(s.voice(0).active);
    for (float v : out.left) EXPECT_EQ(v, 0.0f);
}

TEST(OscillatorWavetable, AMissingUserTablePlaysBasic) {
    auto play = [](float table) {
        // A new runner for each call, so the runs start from the same state and differ only in the
        // table. The exact comparisons below need two such runs to repeat sample for sample, the
        // default random start phase included.
        SynthRunner s({{"osc1.type", 1}, {"osc1.table", table}, {"osc1.position", 0.6f}});
        s.synth().noteOn(57, 1.0f, 0);
        return s.run(2400).left;
    };
    const std::vector<float> basic = play(0);
    EXPECT_EQ(play(8), basic);   // "user1", not supplied
    EXPECT_EQ(play(11), basic);  // "user4"
    // Shows that the table choice is audible at all; without it the equalities above could hold
    // for any table.
    EXPECT_NE(play(1), basic);   // "harmonics" differs
}

}  // namespace
}  // namespace orvane::modules::synth
