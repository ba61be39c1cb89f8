/*
 * Checks the filter module's setting table, then its sound, by running noise and sines through it.
 * Where the result must be identical, such as pass-through, kept memory or an unused slope,
 * outputs are compared sample by sample with a second runner or with a chain built from the same
 * dsp functions. Where a response is meant, the level of a settled sine is measured in dB. A
 * runner carries filter memory from one call to the next, and several tests depend on that.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "engine/dsp/biquad.h"
#include "engine/modules/types.h"
#include "engine/testing/module_runner.h"
#include "engine/testing/signal.h"

namespace orvane::modules {
namespace {

using testing::ModuleRunner;
using testing::StereoSignal;

constexpr double kRate = 48000.0;

// The fixed seed makes a run repeatable, and distinct seeds keep two signals from being equal by
// accident.
std::vector<float> noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& s : v) s = dist(rng);
    return v;
}

// Stops at the first differing frame. The ASSERT leaves this helper only, so the calling test goes
// on.
void expectBitExact(const std::vector<float>& actual, const std::vector<float>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) ASSERT_EQ(actual[i], expected[i]) << "frame " << i;
}

TEST(FilterType, DescriptorListsTheFortyOneSettings) {
    const ModuleType t = filterType();
    EXPECT_EQ(t.name, "filter");
    EXPECT_EQ(
        t.description,
        "EQ / filter: up to 8 bands (cut, shelf, bell, notch...), steep cuts up to 48 dB/oct");
    EXPECT_EQ(t.inputs, std::vector<std::string>{"in"});
    EXPECT_TRUE(t.outputs.empty());
    EXPECT_FALSE(t.instrument);
    EXPECT_FALSE(t.modulator);
    EXPECT_TRUE(t.meters.empty());
    // The rows and the suffix loop below index up to 40, so a shorter table has to stop the test
    // here.
    ASSERT_EQ(t.params.size(), 41u);

    const std::vector<std::string> kinds = {"lowpass",  "highpass", "lowshelf", "highshelf", "peak",
                                            "bandpass", "notch",    "allpass",  "tilt"};
    const std::vector<std::string> slopes = {"12", "24", "48"};
    struct Row {
        size_t index;
        std::string name, unit;
        float min, max, defaultValue;
        // Null stands for a continuous setting, which must have an empty choice list.
        const std::vector<std::string>* choices;
    };
    // Covers band 1 in full, band 2 in full and selected rows of the rest, with every band's
    // default frequency among them.
    const std::vector<Row> rows = {
        {0, "type", "", 0, 8, 4, &kinds},
        {1, "freq", "Hz", 10, 22000, 1000, nullptr},
        {2, "q", "", 0.1f, 18, 0.707f, nullptr},
        {3, "gain", "dB", -24, 24, 0, nullptr},
        {4, "bands", "", 1, 8, 1, nullptr},
        {5, "slope", "", 0, 2, 0, &slopes},
        {6, "b2.type", "", 0, 8, 4, &kinds},
        {7, "b2.freq", "Hz", 10, 22000, 100, nullptr},
        {8, "b2.q", "", 0.1f, 18, 0.707f, nullptr},
        {9, "b2.gain", "dB", -24, 24, 0, nullptr},
        {10, "b2.slope", "", 0, 2, 0, &slopes},
        {12, "b3.freq", "Hz", 10, 22000, 250, nullptr},
        {17, "b4.freq", "Hz", 10, 22000, 500, nullptr},
        {22, "b5.freq", "Hz", 10, 22000, 1000, nullptr},
        {27, "b6.freq", "Hz", 10, 22000, 2500, nullptr},
        {32, "b7.freq", "Hz", 10, 22000, 5000, nullptr},
        {36, "b8.type", "", 0, 8, 4, &kinds},
        {37, "b8.freq", "Hz", 10, 22000, 10000, nullptr},
        {40, "b8.slope", "", 0, 2, 0, &slopes},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ParamDesc& p = t.params[row.index];
        EXPECT_EQ(p.name, row.name);
        EXPECT_EQ(p.unit, row.unit);
        EXPECT_EQ(p.min, row.min);
        EXPECT_EQ(p.max, row.max);
        EXPECT_EQ(p.defaultValue, row.defaultValue);
        EXPECT_EQ(p.choices, row.choices ? *row.choices : std::vector<std::string>{});
        EXPECT_FALSE(p.fixed);
    }
    // Bands 2 to 8 repeat the same five suffixes in order.
    const std::array<std::string, 5> suffixes = {"type", "freq", "q", "gain", "slope"};
    // For i = 22, 16 / 5 + 2 = 5 and 16 % 5 = 1, which gives "b5.freq".
    for (size_t i = 6; i < 41; ++i)
        EXPECT_EQ(t.params[i].name,
                  "b" + std::to_string((i - 6) / 5 + 2) + "." + suffixes[(i - 6) % 5]);
}

TEST(Filter, DefaultNodeIsABitExactPassThrough) {
    const std::vector<float> left = noise(1000, 1), right = noise(1000, 2);
    // The default band is a peak at 0 dB, so even eight of them in series must leave each sample
    // unchanged.
    for (float bands : {1.0f, 8.0f}) {
        SCOPED_TRACE(bands);
        ModuleRunner run(filterType(), {{"bands", bands}});
        const StereoSignal out = run.process({left, right});
        expectBitExact(out.left, left);
        expectBitExact(out.right, right);
        EXPECT_EQ(run.latency(), 0);
    }
}

struct BandsCase {
    float bands;
    bool thirdBandHeard;
};

// Band 3 is a 100 Hz low-pass, band 2 stays a 0 dB peak: band 3 is heard only
// when "bands", rounded halves away from zero, reaches 3.
TEST(Filter, BandsSettingRoundsAndLimitsTheBandsThatRun) {
    const std::vector<float> in = noise(512, 3);
    // 0.4 rounds to 0 and is raised to 1; 2.4 rounds to 2 and leaves band 3 out; 2.5 rounds to 3
    // and lets it in.
    for (BandsCase tc : {BandsCase{0.4f, false}, BandsCase{1.0f, false}, BandsCase{2.4f, false},
                         BandsCase{2.5f, true}, BandsCase{3.0f, true}, BandsCase{8.0f, true}}) {
        SCOPED_TRACE(tc.bands);
        ModuleRunner run(filterType(), {{"b3.type", 0}, {"b3.freq", 100}, {"bands", tc.bands}});
        const std::vector<float> out = run.processMono(in);
        if (tc.thirdBandHeard)
            EXPECT_LT(testing::rms(out), 0.5 * testing::rms(in));
        else
            expectBitExact(out, in);
    }
}

// Gain in dB of the filter at one frequency, measured on a sine after settling.
double measuredGainDb(ModuleRunner& run, double freq) {
    // Half a second of sine. The first 19200 samples, 0.4 s, are thrown away, so the onset, and
    // whatever an earlier measurement left in the same runner, has time to die out.
    const std::vector<float> in = testing::sine(freq, kRate, 24000);
    const std::vector<float> out = run.processMono(in);
    // The last 0.1 s holds a whole number of periods for every probe used here.
    const std::span<const float> tail(out.data() + 19200, 4800);
    // A whole number of periods keeps the single-frequency measurement free of leakage: 4800
    // samples hold 2 periods at 20 Hz and 100 at 1 kHz.
    return testing::ratioToDb(testing::goertzelMagnitude(tail, freq, kRate));
}

struct ResponseCase {
    std::string name;
    std::map<std::string, float> settings;
    double probeHz, expectedDb, toleranceDb;
};

TEST(Filter, CutsShelvesAndTiltHaveTheirResponse) {
    // An octave past the cutoff a Butterworth cut of order n loses 10 * log10(1 + 2^(2n)) dB: 12.3
    // for order 2, 24.1 for order 4 and 48.2 for order 8. At the cutoff itself the loss is 3.01 dB
    // for each order.
    const std::vector<ResponseCase> cases = {
        {"48 dB high-pass -3 dB at its cutoff", {{"type", 1}, {"slope", 2}}, 1000, -3.01, 0.1},
        {"48 dB high-pass -48 dB an octave below", {{"type", 1}, {"slope", 2}}, 500, -48.2, 1.0},
        {"48 dB high-pass passes the highs", {{"type", 1}, {"slope", 2}}, 8000, 0, 0.05},
        {"24 dB low-pass -3 dB at its cutoff", {{"type", 0}, {"slope", 1}}, 1000, -3.01, 0.1},
        {"24 dB low-pass -24 dB an octave above", {{"type", 0}, {"slope", 1}}, 2000, -24.1, 0.5},
        {"12 dB low-pass -12 dB an octave above", {{"type", 0}, {"slope", 0}}, 2000, -12.3, 0.3},
        {"tilt +6 dB: -3 dB at 20 Hz", {{"type", 8}, {"gain", 6}}, 20, -3, 0.1},
        {"tilt +6 dB: +3 dB at 20 kHz", {{"type", 8}, {"gain", 6}}, 20000, 3, 0.1},
        {"second band runs after the first",
         {{"bands", 2}, {"b2.type", 2}, {"b2.gain", -12}},
         20,
         -12,
         0.1},
    };
    for (const ResponseCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        ModuleRunner run(filterType(), tc.settings);
        EXPECT_NEAR(measuredGainDb(run, tc.probeHz), tc.expectedDb, tc.toleranceDb);
    }
}

TEST(Filter, QOfASteepCutShapesOnlyItsKnee) {
    ModuleRunner plain(filterType(), {{"type", 1}, {"slope", 2}});
    ModuleRunner resonant(filterType(), {{"type", 1}, {"slope", 2}, {"q", 4}});
    // The last section's Q grows by 4 / 0.707, about 15 dB at the cutoff, so 6 dB is a loose lower
    // bound. Three octaves up, the response must still be flat.
    EXPECT_GT(measuredGainDb(resonant, 1000), measuredGainDb(plain, 1000) + 6);
    EXPECT_NEAR(measuredGainDb(resonant, 8000), 0, 0.1);
}

TEST(Filter, SlopeOnlyChangesLowAndHighCuts) {
    const std::vector<float> in = noise(400, 4);
    // Kinds 2 to 8 are those other than low-pass and high-pass. The 6 dB gain keeps shelves, peak
    // and tilt from being plain pass-throughs, which would match trivially.
    for (float kind : {2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f}) {
        SCOPED_TRACE(kind);
        ModuleRunner twelve(filterType(), {{"type", kind}, {"gain", 6}, {"slope", 0}});
        ModuleRunner fortyEight(filterType(), {{"type", kind}, {"gain", 6}, {"slope", 2}});
        expectBitExact(fortyEight.processMono(in), twelve.processMono(in));
    }
}

TEST(Filter, SettingChangeTakesEffectAtTheNextRunWithoutClearingMemory) {
    const std::vector<float> in = noise(256, 5);
    ModuleRunner steady(filterType(), {{"type", 0}, {"freq", 300}});
    ModuleRunner touched(filterType(), {{"type", 0}, {"freq", 300}});
    const std::vector<float> expected = steady.processMono(in);
    // Two blocks of 128 must join into exactly what one block of 256 gives, which holds only if
    // the memory survives both the block boundary and the recomputation.
    const std::vector<float> first(in.begin(), in.begin() + 128),
        second(in.begin() + 128, in.end());
    std::vector<float> out = touched.processMono(first);
    touched.set("freq", 300);  // recomputed, same coefficients, memory kept
    const std::vector<float> rest = touched.processMono(second);
    out.insert(out.end(), rest.begin(), rest.end());
    expectBitExact(out, expected);

    touched.set("freq", 5000);
    // The input is silent, so a first sample other than zero can come from nothing but the stored
    // memory.
    const std::vector<float> opened = touched.processMono(std::vector<float>(32, 0.0f));
    EXPECT_NE(opened[0], 0.0f);  // the low-pass ring carries on through the change
}

// Runs the input through a chain of sections with the given states.
void runSections(const std::vector<dsp::Biquad>& sections, std::vector<dsp::BiquadState>& states,
                 std::vector<float>& data) {
    // Each section handles the whole signal before the next begins, in blocks of 32. `states` is
    // changed in place, so a later call continues where this one ended; it needs at least one
    // state per section.
    for (size_t s = 0; s < sections.size(); ++s)
        for (size_t start = 0; start < data.size(); start += 32)
            states[s].process(sections[s], data.data() + start,
                              static_cast<int>(std::min<size_t>(32, data.size() - start)));
}

TEST(Filter, SwitchingFromASteepCutToPeakAndBackResumesTheUnusedSections) {
    // The 48 dB/oct section Qs, with the last scaled by the default q of 0.707 as the module does.
    const std::array<double, 4> q8 = {0.5098, 0.6013, 0.9, 2.5629 * 0.707f / 0.7071};
    std::vector<dsp::Biquad> cut;
    // The gain is 0 here while the runner is set to 9 dB, so an exact match also requires that
    // gain plays no part in a high-pass.
    for (double q : q8) cut.push_back(dsp::design(dsp::FilterKind::Highpass, kRate, 200, q, 0));
    const dsp::Biquad peak = dsp::design(dsp::FilterKind::Peak, kRate, 200, 0.707f, 9);

    ModuleRunner run(filterType(), {{"type", 1}, {"slope", 2}, {"freq", 200}, {"gain", 9}});
    std::vector<dsp::BiquadState> states(4);
    const std::vector<float> a = noise(96, 6), b = noise(64, 7), c = noise(96, 8);

    std::vector<float> expected = a;
    runSections(cut, states, expected);
    expectBitExact(run.processMono(a), expected);

    run.set("type", 4);
    expected = b;
    // The peak runs as a single section and takes over the memory the cut's first section left. It
    // is copied out, advanced and put back, while states 1 to 3 stay frozen as they do in the
    // module.
    std::vector<dsp::BiquadState> first(states.begin(), states.begin() + 1);
    runSections({peak}, first, expected);
    states[0] = first[0];
    expectBitExact(run.processMono(b), expected);

    // The cut resumes with one state advanced by the peak and three from before the switch;
    // clearing any of them on a type change would break the match.
    run.set("type", 1);
    expected = c;
    runSections(cut, states, expected);
    expectBitExact(run.processMono(c), expected);
}

TEST(Filter, ResetClearsTheMemoryOnly) {
    ModuleRunner run(filterType(), {{"type", 0}, {"freq", 100}, {"q", 4}});
    const std::vector<float> silence(64, 0.0f);
    run.processMono(noise(256, 9));
    // Shows that there is memory to clear, without which the zeros after the reset would prove
    // nothing.
    EXPECT_NE(run.processMono(silence)[0], 0.0f);  // the resonance still rings

    run.module().reset();
    for (float v : run.processMono(silence)) ASSERT_EQ(v, 0.0f);
    // The coefficients stay: a fresh node with the same settings answers the same.
    ModuleRunner fresh(filterType(), {{"type", 0}, {"freq", 100}, {"q", 4}});
    // Noise after the reset must give the fresh runner's exact output, so neither settings nor
    // coefficients were lost and no memory was left behind.
    const std::vector<float> probe = noise(128, 10);
    expectBitExact(run.processMono(probe), fresh.processMono(probe));
}

TEST(Filter, ChannelsAreFilteredIndependentlyWithTheSameCoefficients) {
    ModuleRunner run(filterType(), {{"type", 5}, {"freq", 2000}, {"q", 3}});
    const std::vector<float> left = noise(300, 11);
    const StereoSignal out = run.process({left, std::vector<float>(300, 0.0f)});
    // Exact zeros on the silent side show that nothing leaks across from the left channel.
    for (float v : out.right) ASSERT_EQ(v, 0.0f);
    ModuleRunner mono(filterType(), {{"type", 5}, {"freq", 2000}, {"q", 3}});
    // The left output must not depend on what the other channel carries, so it equals a separate
    // mono run of the same noise.
    expectBitExact(out.left, mono.processMono(left));
}

}  // namespace
}  // namespace orvane::modules
