#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <span>
#include <vector>

#include "engine/modules/types.h"
#include "engine/testing/module_runner.h"
#include "engine/testing/signal.h"

namespace orvane::modules {
namespace {

// The runner keeps a reference to the type: one that lives as long as the test.
const ModuleType& kWidth() {
    static const ModuleType type = widthType();
    return type;
}

using testing::ModuleRunner;
using testing::StereoSignal;

constexpr double kRate = 48000.0;

// A pure side signal: left = s, right = -s.
StereoSignal sideSine(double freq, int frames, double rate = kRate) {
    std::vector<float> s = testing::sine(freq, rate, frames, 0.5);
    StereoSignal out{s, s};
    for (float& v : out.right) v = -v;
    return out;
}

// Gain of the side signal at `freq` over the last second (a whole number of periods).
double sideGain(ModuleRunner& run, double freq, double rate = kRate) {
    const int total = static_cast<int>(rate) * 2;
    const StereoSignal out = run.process(sideSine(freq, total, rate));
    std::vector<float> side(out.left.size());
    for (size_t i = 0; i < side.size(); ++i) side[i] = (out.left[i] - out.right[i]) * 0.5f;
    const std::span<const float> settled(side.data() + total / 2, static_cast<size_t>(total / 2));
    return testing::goertzelMagnitude(settled, freq, rate) / 0.5;
}

StereoSignal wideNoise(int frames, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    StereoSignal s{std::vector<float>(frames), std::vector<float>(frames)};
    for (int i = 0; i < frames; ++i) {
        const float common = u(gen);
        s.left[i] = common + u(gen);
        s.right[i] = common - u(gen);
    }
    return s;
}

TEST(Width, ZeroMakesBothOutputsTheMid) {
    ModuleRunner run(kWidth(), {{"width", 0.0f}});
    const StereoSignal in = wideNoise(256, 1);
    const StereoSignal out = run.process(in);
    for (size_t i = 0; i < in.left.size(); ++i) {
        const float mid = (in.left[i] + in.right[i]) * 0.5f;
        EXPECT_EQ(out.left[i], mid) << i;
        EXPECT_EQ(out.right[i], mid) << i;
    }
}

TEST(Width, OneReturnsTheInputAndAutoGainStaysAtUnity) {
    ModuleRunner run(kWidth());  // width 1, auto gain on
    const StereoSignal in = wideNoise(4096, 2);
    const StereoSignal out = run.process(in);
    for (size_t i = 0; i < in.left.size(); ++i) {
        EXPECT_NEAR(out.left[i], in.left[i], 1e-6f) << i;
        EXPECT_NEAR(out.right[i], in.right[i], 1e-6f) << i;
    }
}

TEST(Width, TwoWidensOnlyTheSideAboveTheBassMonoCrossover) {
    struct Case {
        const char* name;
        float bassMono;
        double freq;
        double expected;
        double tolerance;
    };
    const Case cases[] = {
        {"40 Hz below a 120 Hz crossover stays within 1 %", 120.0f, 40.0, 1.008, 0.002},
        {"2 kHz above a 120 Hz crossover is doubled", 120.0f, 2000.0, 1.994, 0.002},
        {"crossover off below 10 Hz doubles 40 Hz", 9.0f, 40.0, 2.0, 1e-4},
        {"crossover off below 10 Hz doubles 2 kHz", 0.0f, 2000.0, 2.0, 1e-4},
    };
    for (const Case& c : cases) {
        ModuleRunner run(kWidth(), {{"width", 2.0f}, {"bassMono", c.bassMono}, {"autoGain", 0}});
        EXPECT_NEAR(sideGain(run, c.freq), c.expected, c.tolerance) << c.name;
    }
}

TEST(Width, NarrowingActsOnAllFrequenciesEvenWithTheCrossover) {
    for (double freq : {40.0, 2000.0}) {
        ModuleRunner run(kWidth(), {{"width", 0.5f}, {"autoGain", 0}});
        EXPECT_NEAR(sideGain(run, freq), 0.5, 1e-4) << freq;
    }
}

TEST(Width, CrossoverAboveItsLimitSitsAt045TimesTheRate) {
    // At 800 Hz, 0.45 x rate is 360 Hz: asking 400 Hz designs at 360 Hz.
    const double rate = 800.0;
    const StereoSignal in = wideNoise(2048, 3);
    ModuleRunner asked(kWidth(), {{"width", 2.0f}, {"bassMono", 400.0f}}, rate);
    ModuleRunner clamped(kWidth(), {{"width", 2.0f}, {"bassMono", 360.0f}}, rate);
    ModuleRunner lower(kWidth(), {{"width", 2.0f}, {"bassMono", 300.0f}}, rate);
    const StereoSignal a = asked.process(in);
    EXPECT_EQ(a.left, clamped.process(in).left);
    EXPECT_NE(a.left, lower.process(in).left);
}

TEST(Width, AutoGainOnlyEverPullsTheLevelDown) {
    const StereoSignal in = wideNoise(48000, 4);
    for (float width : {2.0f, 0.5f}) {
        ModuleRunner on(kWidth(), {{"width", width}});
        ModuleRunner off(kWidth(), {{"width", width}, {"autoGain", 0}});
        const StereoSignal a = on.process(in);
        const StereoSignal b = off.process(in);
        for (size_t i = 0; i < in.left.size(); ++i) {
            ASSERT_LE(std::fabs(a.left[i]), std::fabs(b.left[i])) << width << " at " << i;
            ASSERT_LE(std::fabs(a.right[i]), std::fabs(b.right[i])) << width << " at " << i;
        }
        const std::span<const float> tailIn(in.left.data() + 24000, 24000);
        const std::span<const float> tailRightIn(in.right.data() + 24000, 24000);
        const double inPower =
            std::pow(testing::rms(tailIn), 2) + std::pow(testing::rms(tailRightIn), 2);
        const double outPower = std::pow(testing::rms({a.left.data() + 24000, 24000}), 2) +
                                std::pow(testing::rms({a.right.data() + 24000, 24000}), 2);
        if (width > 1.0f) {
            // Widening raised the power; the automatic gain brings it back to the input's.
            EXPECT_NEAR(outPower / inPower, 1.0, 0.03);
        } else {
            // Narrowing lowered the power: nothing to pull down, the gain stays 1.
            EXPECT_EQ(a.left, b.left);
            EXPECT_LT(outPower, inPower);
        }
    }
}

TEST(Width, AutoGainSettlesAtOneThousandthPerFrame) {
    // A pure side signal at width 2 (no crossover) has four times the input power,
    // so the wanted gain is 0.5; the level gain moves 0.1 % of the way per frame.
    ModuleRunner run(kWidth(), {{"width", 2.0f}, {"bassMono", 0.0f}});
    const StereoSignal in{{0.5f}, {-0.5f}};
    const StereoSignal out = run.process(in);
    // Input power after one frame: (1 - k) * 0.5; output power (1 - k) * 2; wanted 0.5.
    EXPECT_NEAR(out.left[0], 1.0f * (1.0f + (0.5f - 1.0f) * 0.001f), 1e-6f);
}

TEST(Width, ResetClearsTheCrossoverAndTheLevelFollowers) {
    ModuleRunner run(kWidth(), {{"width", 2.0f}});
    const StereoSignal in = wideNoise(4096, 5);
    const StereoSignal first = run.process(in);
    run.module().reset();
    EXPECT_EQ(run.process(in).left, first.left);
}

}  // namespace
}  // namespace orvane::modules
