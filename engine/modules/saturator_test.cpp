#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "engine/dsp/math.h"
#include "engine/modules/types.h"
#include "engine/testing/module_runner.h"
#include "engine/testing/signal.h"

namespace orvane::modules {
namespace {

using testing::ModuleRunner;
using testing::StereoSignal;

constexpr double kRate = 48000.0;

std::vector<float> noise(size_t n, unsigned seed, float amplitude = 1.0f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> v(n);
    for (float& s : v) s = dist(rng);
    return v;
}

// The DC blocker's coefficient at 48 kHz, as the module stores it.
const float kDcCoef = static_cast<float>(1.0 - 2.0 * dsp::kPi * 8.0 / kRate);

// Undoes the DC blocker y[n] = c y[n-1] + w[n] - w[n-1] to recover the wet
// signal w (exact up to float rounding of y); valid at "output" 0 dB, "mix" 1.
std::vector<double> undoDcBlocker(const std::vector<float>& y) {
    std::vector<double> w(y.size());
    double previousY = 0.0, previousW = 0.0;
    for (size_t i = 0; i < y.size(); ++i) {
        w[i] = previousW + y[i] - static_cast<double>(kDcCoef) * previousY;
        previousW = w[i];
        previousY = y[i];
    }
    return w;
}

TEST(SaturatorType, DescriptorListsItsEightSettings) {
    const ModuleType t = saturatorType();
    EXPECT_EQ(t.name, "saturator");
    EXPECT_EQ(t.description,
              "Saturation (waveshaping with anti-aliasing oversampling) and bit crushing");
    EXPECT_EQ(t.inputs, std::vector<std::string>{"in"});
    EXPECT_TRUE(t.outputs.empty());
    EXPECT_TRUE(t.meters.empty());
    EXPECT_FALSE(t.instrument || t.modulator);
    struct Row {
        std::string name, unit;
        float min, max, defaultValue;
        std::vector<std::string> choices;
        bool fixed;
    };
    const std::vector<Row> rows = {
        {"shape", "", 0, 5, 0, {"tanh", "tube", "hard", "fold", "soft", "crush"}, false},
        {"drive", "dB", 0, 48, 6, {}, false},
        {"bias", "", -1, 1, 0.2f, {}, false},
        {"output", "dB", -36, 12, 0, {}, false},
        {"mix", "", 0, 1, 1, {}, false},
        {"oversampling", "", 0, 2, 1, {"1x", "2x", "4x"}, true},
        {"bits", "", 1, 16, 8, {}, false},
        {"rate", "Hz", 500, 48000, 12000, {}, false},
    };
    ASSERT_EQ(t.params.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const ParamDesc& p = t.params[i];
        EXPECT_EQ(p.name, rows[i].name);
        EXPECT_EQ(p.unit, rows[i].unit);
        EXPECT_EQ(p.min, rows[i].min);
        EXPECT_EQ(p.max, rows[i].max);
        EXPECT_EQ(p.defaultValue, rows[i].defaultValue);
        EXPECT_EQ(p.choices, rows[i].choices);
        EXPECT_EQ(p.fixed, rows[i].fixed);
    }
}

struct FactorCase {
    float oversampling;
    int latency;
};
const std::vector<FactorCase> kFactors = {{0, 0}, {1, 31}, {2, 35}};

TEST(Saturator, LatencyIsZeroBeforePrepareAndFollowsTheOversampling) {
    EXPECT_EQ(saturatorType().create()->latencySamples(), 0);
    for (FactorCase tc : kFactors) {
        SCOPED_TRACE(tc.oversampling);
        EXPECT_EQ(ModuleRunner(saturatorType(), {{"oversampling", tc.oversampling}}).latency(),
                  tc.latency);
    }
}

// Whatever the curve, drive and output gain, mix 0 is the dry path alone.
TEST(Saturator, MixZeroIsTheInputDelayedByTheLatencyBitExact) {
    const std::vector<float> left = noise(700, 1), right = noise(700, 2);
    for (FactorCase tc : kFactors) {
        for (float shape : {0.0f, 5.0f}) {
            SCOPED_TRACE(std::to_string(tc.oversampling) + " shape " + std::to_string(shape));
            ModuleRunner run(saturatorType(), {{"oversampling", tc.oversampling},
                                               {"shape", shape},
                                               {"mix", 0},
                                               {"drive", 48},
                                               {"output", 12}});
            const StereoSignal out = run.process({left, right});
            const size_t delay = static_cast<size_t>(tc.latency);
            for (size_t i = 0; i < left.size(); ++i) {
                ASSERT_EQ(out.left[i], i < delay ? 0.0f : left[i - delay]) << "frame " << i;
                ASSERT_EQ(out.right[i], i < delay ? 0.0f : right[i - delay]) << "frame " << i;
            }
        }
    }
}

// "hard" at 0 dB drive leaves a 0.5 sine unclipped: the wet path is the input
// delayed by the reported latency, apart from the filters and the DC blocker.
TEST(Saturator, WetPathIsAlignedWithTheReportedLatency) {
    const std::vector<float> in = testing::sine(1000, kRate, 2400, 0.5);
    for (FactorCase tc : kFactors) {
        SCOPED_TRACE(tc.oversampling);
        ModuleRunner run(saturatorType(),
                         {{"oversampling", tc.oversampling}, {"shape", 2}, {"drive", 0}});
        const std::vector<float> out = run.processMono(in);
        double worst = 0.0;
        for (size_t i = 480; i < in.size(); ++i)
            worst = std::max(worst,
                             std::fabs(double(out[i]) - in[i - static_cast<size_t>(tc.latency)]));
        EXPECT_LT(worst, 0.01);
    }
}

// Power of what a hard-clipped 5 kHz sine folds back into the audible band: its
// odd harmonics above 24 kHz land on odd kHz (23, 13, 3, 7...), while the true
// harmonics below 20 kHz sit on 5 and 15 kHz.
double aliasPowerDb(float oversampling) {
    ModuleRunner run(saturatorType(),
                     {{"oversampling", oversampling}, {"shape", 2}, {"drive", 24}});
    const std::vector<float> out = run.processMono(testing::sine(5000, kRate, 9600, 0.5));
    const std::span<const float> tail(out.data() + 4800, 4800);  // 500 whole periods
    double power = 0.0;
    for (int khz = 1; khz < 20; khz += 2) {
        if (khz % 5 == 0) continue;
        const double m = testing::goertzelMagnitude(tail, khz * 1000.0, kRate);
        power += m * m;
    }
    return 10.0 * std::log10(power);
}

TEST(Saturator, OversamplingLowersTheAliasingOfAHardClip) {
    const double at1x = aliasPowerDb(0), at2x = aliasPowerDb(1), at4x = aliasPowerDb(2);
    EXPECT_GT(at1x, -20.0);  // clipping this hard aliases plainly at the host rate
    EXPECT_LT(at2x, at1x - 6.0);
    EXPECT_LT(at4x, at1x - 20.0);
    EXPECT_LT(at4x, at2x);
}

struct CrushFramesCase {
    float rate;
    std::vector<size_t> takes;  // the first frames at which a new value is taken
};

// At 1x with a rising ramp, every taken value differs from the one held before.
TEST(Saturator, CrusherSamplesAtItsRate) {
    const std::vector<CrushFramesCase> cases = {
        {12000, {0, 3, 7, 11, 15, 19}},  // 3 frames for the first value, then 4
        {24000, {0, 1, 3, 5, 7, 9}},     // 1 frame for the first value, then 2
        {48000, {0, 1, 2, 3, 4, 5}},     // at the sample rate: every frame
    };
    std::vector<float> ramp(24);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.03f * static_cast<float>(i + 1);
    for (const CrushFramesCase& tc : cases) {
        SCOPED_TRACE(tc.rate);
        ModuleRunner run(
            saturatorType(),
            {{"oversampling", 0}, {"shape", 5}, {"drive", 0}, {"bits", 16}, {"rate", tc.rate}});
        const std::vector<double> wet = undoDcBlocker(run.processMono(ramp));
        std::vector<size_t> takes;
        double held = 0.0;
        for (size_t i = 0; i < wet.size() && takes.size() < tc.takes.size(); ++i) {
            if (std::fabs(wet[i] - held) > 1e-3) takes.push_back(i);
            held = wet[i];
        }
        EXPECT_EQ(takes, tc.takes);
    }
}

TEST(Saturator, CrusherKeepsItsPhaseAcrossReset) {
    ModuleRunner run(saturatorType(),
                     {{"oversampling", 0}, {"shape", 5}, {"drive", 0}, {"bits", 16}});
    run.processMono(std::vector<float>(5, 0.2f));  // takes at frames 0 and 3
    run.module().reset();
    // Two frames after the reset the phase reaches 1 again; the held 0.2 holds until then.
    const std::vector<double> wet = undoDcBlocker(run.processMono({0.7f, 0.7f, 0.7f, 0.7f}));
    EXPECT_NEAR(wet[0], 0.2, 1e-4);
    EXPECT_NEAR(wet[1], 0.2, 1e-4);
    EXPECT_NEAR(wet[2], 0.7, 1e-4);
}

struct QuantiseCase {
    float bits, input;
    double expected;
};

// The first output frame is the taken value itself: the DC blocker starts from
// silence and "output" 0 dB with "mix" 1 adds nothing.
TEST(Saturator, CrusherQuantisesToTwoToTheBitsMinusOneLevels) {
    const double levels85 = std::pow(2.0, 7.5);  // 181.02 levels
    const std::vector<QuantiseCase> cases = {
        {1, 0.6f, 1.0},
        {1, 0.4f, 0.0},
        {1, -0.5f, -1.0},  // halves away from zero
        {1, 3.0f, 1.0},
        {1, -3.0f, -1.0},  // clamped to [-1, 1] first
        {16, 0.3f, std::round(0.3f * 32768.0f) / 32768.0},
        {8.5f, 0.3f, std::round(0.3f * levels85) / levels85},
        {8, 1.0f / 512.0f, 0.0},  // half a step below the first level rounds up...
        {8, -1.0f / 256.0f, -1.0 / 128.0},
    };
    for (const QuantiseCase& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.bits) + " bits, input " + std::to_string(tc.input));
        ModuleRunner run(saturatorType(),
                         {{"oversampling", 0}, {"shape", 5}, {"drive", 0}, {"bits", tc.bits}});
        EXPECT_NEAR(run.processMono({tc.input})[0], tc.expected, 1e-6);
    }
}

TEST(Saturator, TubeOnSilenceIsSilenceForAnyBias) {
    for (float bias : {-1.0f, 0.2f, 1.0f}) {
        for (FactorCase tc : kFactors) {
            SCOPED_TRACE(std::to_string(bias) + " at " + std::to_string(tc.oversampling));
            ModuleRunner run(
                saturatorType(),
                {{"oversampling", tc.oversampling}, {"shape", 1}, {"bias", bias}, {"drive", 24}});
            for (float v : run.processMono(std::vector<float>(100, 0.0f))) ASSERT_EQ(v, 0.0f);
        }
    }
}

TEST(Saturator, ResetClearsFiltersDelayLinesAndDcBlocker) {
    for (FactorCase tc : kFactors) {
        SCOPED_TRACE(tc.oversampling);
        ModuleRunner run(saturatorType(), {{"oversampling", tc.oversampling}, {"mix", 0.5f}});
        run.processMono(noise(200, 3));
        run.module().reset();
        for (float v : run.processMono(std::vector<float>(100, 0.0f))) ASSERT_EQ(v, 0.0f);
    }
}

TEST(Saturator, CurvesHaveTheirShape) {
    struct CurveCase {
        float shape, input;
        double expected;
    };
    // The default drive of 6 dB; bias 0.2 only moves "tube".
    const double v = static_cast<double>(dsp::dbToGain(6.0f) * 0.3f);
    const std::vector<CurveCase> cases = {
        {0, 0.3f, std::tanh(v)},
        {1, 0.3f, std::tanh(v + 0.2) - std::tanh(0.2)},
        {2, 0.3f, v},
        {2, 0.6f, 1.0},
        {3, 0.3f, std::sin(v)},
        {4, 0.3f, v / std::sqrt(v * v + 1.0)},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.shape) + " of " + std::to_string(c.input));
        ModuleRunner run(saturatorType(), {{"oversampling", 0}, {"shape", c.shape}});
        EXPECT_NEAR(run.processMono({c.input})[0], c.expected, 1e-5);
    }
}

TEST(Saturator, FirstValuesApplyAtOnceAndLaterChangesRampAcrossTheNextRun) {
    const std::vector<float> in(64, 0.25f);
    // The first frame passes the DC blocker unchanged: 0.1 x "hard"(0.25).
    ModuleRunner quiet(saturatorType(),
                       {{"oversampling", 0}, {"shape", 2}, {"drive", 0}, {"output", -20}});
    EXPECT_NEAR(quiet.processMono(in)[0], 0.025, 1e-7);

    // A reference at 0 dB against a node whose output drops to -6 dB after one run.
    ModuleRunner steady(saturatorType(), {{"oversampling", 0}, {"shape", 2}, {"drive", 0}});
    ModuleRunner moved(saturatorType(), {{"oversampling", 0}, {"shape", 2}, {"drive", 0}});
    steady.processMono(std::vector<float>(in.begin(), in.begin() + 32));
    moved.processMono(std::vector<float>(in.begin(), in.begin() + 32));
    moved.set("output", -6);
    const std::vector<float> second(in.begin() + 32, in.end());
    const std::vector<float> reference = steady.processMono(second);
    const std::vector<float> ramped = moved.processMono(second);
    const double target = dsp::dbToGain(-6.0f);
    for (size_t j = 0; j < 32; ++j)
        EXPECT_NEAR(ramped[j] / reference[j], 1.0 + (target - 1.0) * double(j + 1) / 32.0, 1e-5)
            << "frame " << j;
    const std::vector<float> third = moved.processMono(second);
    const std::vector<float> thirdReference = steady.processMono(second);
    EXPECT_NEAR(third[0] / thirdReference[0], target, 1e-6);
}

}  // namespace
}  // namespace orvane::modules
