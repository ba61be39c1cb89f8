// The generators a synth voice calls per frame: analog waves, phase warps and the
// wavetable read.
#include "engine/modules/synth/waveforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/modules/synth/wavetable.h"
#include "engine/testing/spectrum.h"

namespace orvane::modules::synth {
namespace {

enum Wave { kSine, kTriangle, kSaw, kPulse };

double meanOverOneCycle(int wave, float shape) {
    constexpr int kFrames = 4800;  // 10 Hz at 48 kHz
    const double dt = 1.0 / kFrames;
    double sum = 0.0;
    for (int n = 0; n < kFrames; ++n) sum += analogWave(wave, n * dt, dt, shape);
    return sum / kFrames;
}

TEST(AnalogWave, PulseHasZeroMeanAcrossItsShapeRange) {
    for (float shape : {0.0f, 0.5f, 1.0f})
        EXPECT_NEAR(meanOverOneCycle(kPulse, shape), 0.0, 1e-3) << shape;
}

TEST(AnalogWave, PulseShapeSetsItsWidth) {
    // Shape 1: width 0.03, high for the first 3 % of the cycle only.
    constexpr double dt = 1.0 / 4800;
    const double offset = -(2 * 0.03 - 1);
    EXPECT_NEAR(analogWave(kPulse, 0.02, dt, 1.0f), 1.0 + offset, 1e-6);
    EXPECT_NEAR(analogWave(kPulse, 0.04, dt, 1.0f), -1.0 + offset, 1e-6);
    EXPECT_NEAR(analogWave(kPulse, 0.45, dt, 0.0f), 1.0, 1e-6);
    EXPECT_NEAR(analogWave(kPulse, 0.55, dt, 0.0f), -1.0, 1e-6);
}

TEST(AnalogWave, ShapeMovesTheMidpointOfSineTriangleAndSaw) {
    const float shape = 0.5f;
    const double mid = 0.5 - 0.49 * shape;
    constexpr double dt = 0.001;
    EXPECT_NEAR(analogWave(kSine, mid, dt, shape), 0.0, 1e-6);
    EXPECT_NEAR(analogWave(kSine, mid / 2, dt, shape), 1.0, 1e-6);
    EXPECT_NEAR(analogWave(kTriangle, mid, dt, shape), 1.0, 1e-6);
    EXPECT_NEAR(analogWave(kSaw, mid, dt, shape), 0.0, 1e-6);
    // Unshaped, the midpoint is at half the cycle.
    EXPECT_NEAR(analogWave(kSine, 0.5, dt, 0.0f), 0.0, 1e-6);
    EXPECT_NEAR(analogWave(kTriangle, 0.5, dt, 0.0f), 1.0, 1e-6);
}

TEST(AnalogWave, OnlyTheUnshapedSawIsCorrectedAtItsJump) {
    constexpr double dt = 0.01;
    const double t = 0.25 * dt;  // u = 0.25: correction 2u - u^2 - 1 = -0.5625
    EXPECT_NEAR(analogWave(kSaw, t, dt, 0.0f), 2 * t - 1 + 0.5625, 1e-6);
    // Shaped: a plain bent ramp, t' = 0.5 t / f.
    const double f = 0.5 - 0.49 * 0.1;
    EXPECT_NEAR(analogWave(kSaw, t, dt, 0.1f), 2 * (0.5 * t / f) - 1, 1e-6);
    // Away from the jump the corrected saw is the plain ramp.
    EXPECT_NEAR(analogWave(kSaw, 0.3, dt, 0.0f), -0.4, 1e-6);
}

// Share of a waveform's power that lies off its own harmonics, in dB. The frequency is
// an exact bin of the segment so that every partial and every alias fills one bin.
double aliasShareDb(const std::vector<float>& signal, size_t fundamentalBin) {
    const std::vector<double> p =
        testing::powerSpectrum(signal, static_cast<int>(signal.size()), false);
    double harmonic = 0.0, alias = 0.0;
    for (size_t k = 1; k < p.size(); ++k) (k % fundamentalBin == 0 ? harmonic : alias) += p[k];
    return 10.0 * std::log10(alias / harmonic);
}

TEST(AnalogWave, PolyBlepSawAndPulseAliasLessThanNaiveWaves) {
    constexpr size_t kSegment = 65536;
    constexpr size_t kBin = 6827;  // about 5 kHz at 48 kHz, odd: aliases miss the harmonics
    constexpr double dt = static_cast<double>(kBin) / kSegment;
    struct Case {
        const char* name;
        int wave;
        float (*naive)(double t);
    };
    const Case cases[] = {
        {"saw", kSaw, [](double t) { return static_cast<float>(2 * t - 1); }},
        {"pulse", kPulse, [](double t) { return t < 0.5 ? 1.0f : -1.0f; }},
    };
    for (const Case& c : cases) {
        std::vector<float> corrected(kSegment), naive(kSegment);
        for (size_t n = 0; n < kSegment; ++n) {
            const double t = static_cast<double>((n * kBin) % kSegment) / kSegment;
            corrected[n] = analogWave(c.wave, t, dt, 0.0f);
            naive[n] = c.naive(t);
        }
        const double naiveDb = aliasShareDb(naive, kBin);
        const double correctedDb = aliasShareDb(corrected, kBin);
        EXPECT_LT(correctedDb, naiveDb - 10.0) << c.name << ": naive " << naiveDb << " dB";
    }
}

TEST(PhaseWarp, MapsPhasesAsEachWarpShapesThem) {
    struct Case {
        const char* name;
        int warp;
        double x;
        float amount;
        double expected;
    };
    const Case cases[] = {
        {"none leaves the phase", 0, 0.3, 1.0f, 0.3},
        {"unknown warps leave the phase", 7, 0.3, 1.0f, 0.3},
        {"sync at amount 0 leaves the phase", 1, 0.3, 0.0f, 0.3},
        {"sync at amount 1 runs eight cycles", 1, 0.3, 1.0f, 0.4},
        {"bend at amount 0 leaves the phase", 2, 0.25, 0.0f, 0.25},
        {"bend at amount 1, first half", 2, 0.25, 1.0f, 0.5 * std::pow(0.5, 4)},
        {"bend at amount 1, second half", 2, 0.75, 1.0f, 1.0 - 0.5 * std::pow(0.5, 4)},
        {"bend keeps the middle", 2, 0.5, 1.0f, 0.5},
        {"mirror at amount 1 folds the first half", 3, 0.25, 1.0f, 0.5},
        {"mirror at amount 1 folds the second half back", 3, 0.75, 1.0f, 0.5},
        {"mirror at half amount", 3, 0.25, 0.5f, 0.375},
        {"squeeze at amount 1 spends half the table below 0.01", 4, 0.005, 1.0f, 0.25},
        {"squeeze at amount 1, second half", 4, 0.505, 1.0f, 0.75},
        {"squeeze at amount 0 leaves the phase", 4, 0.7, 0.0f, 0.7},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(warpPhase(c.warp, c.x, c.amount), c.expected, 1e-9) << c.name;
}

TEST(WavetableRead, PicksTheLevelByPitch) {
    struct Case {
        double frequency, rate;
        int level;
    };
    const Case cases[] = {
        {20.0, 48000.0, 0},            // h = 1200
        {24000.0 / 1024, 48000.0, 0},  // h = 1024 exactly
        {24.0, 48000.0, 1},            // h = 1000
        {24000.0 / 512, 48000.0, 1},   // h = 512
        {48.0, 48000.0, 2},            // h = 500
        {24000.0 / 4, 48000.0, 8},     // h = 4
        {5000.0, 48000.0, 8},          // h = 4.8
        {10000.0, 48000.0, 9},         // h = 2.4
        {0.0, 48000.0, 0},             // below 1 Hz counts as 1 Hz
        {10000.0, 96000.0, 8},         // h = 4.8
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wavetable::levelFor(c.frequency, c.rate), c.level)
            << c.frequency << " Hz at " << c.rate;
}

// A table holding one harmonic is heard only while the chosen level still holds it.
TEST(WavetableRead, ReadsTheLevelThatKeepsItsHarmonicsBelowHalfTheRate) {
    struct Case {
        int harmonic;
        double frequency;
        bool heard;
    };
    const Case cases[] = {
        {1000, 20.0, true},   // level 0 holds up to 1023
        {1000, 24.0, false},  // level 1 stops at 512
        {3, 5000.0, true},    // level 8 holds up to 4
        {3, 10000.0, false},  // level 9 stops at 2
        {2, 10000.0, true},
    };
    for (const Case& c : cases) {
        const int harmonic = c.harmonic;
        const auto t = Wavetable::fromSpectra(
            1, [harmonic](double, int j) { return j == harmonic ? 1.0 : 0.0; });
        float peak = 0.0f;
        for (int i = 0; i < 4096; ++i)
            peak = std::max(peak, std::fabs(t->sample(i / 4096.0, 0.0f, c.frequency, 48000.0)));
        if (c.heard)
            EXPECT_NEAR(peak, 0.9f, 0.01f) << "harmonic " << c.harmonic << " at " << c.frequency;
        else
            EXPECT_EQ(peak, 0.0f) << "harmonic " << c.harmonic << " at " << c.frequency;
    }
}

TEST(WavetableRead, MorphsLinearlyBetweenNeighbouringFrames) {
    // Frame 0: harmonic 1; frame 1: harmonic 2; both peak at 0.9.
    const auto t = Wavetable::fromSpectra(
        2, [](double u, int j) { return j == (u == 0.0 ? 1 : 2) ? 1.0 : 0.0; });
    const double x = 0.125;  // sample 256 of 2048, no phase interpolation
    const float first = static_cast<float>(0.9 * std::sin(2 * dsp::kPi * x));
    const float second = static_cast<float>(0.9 * std::sin(4 * dsp::kPi * x));
    EXPECT_NEAR(t->sample(x, 0.0f, 100.0, 48000.0), first, 1e-6f);
    EXPECT_NEAR(t->sample(x, 1.0f, 100.0, 48000.0), second, 1e-6f);
    EXPECT_NEAR(t->sample(x, 0.5f, 100.0, 48000.0), 0.5f * (first + second), 1e-6f);
    EXPECT_NEAR(t->sample(x, -3.0f, 100.0, 48000.0), first, 1e-6f);
    EXPECT_NEAR(t->sample(x, 7.0f, 100.0, 48000.0), second, 1e-6f);
}

TEST(WavetableRead, OneFrameIgnoresPosition) {
    const auto t = Wavetable::fromSpectra(1, [](double, int j) { return j == 1 ? 1.0 : 0.0; });
    const float at0 = t->sample(0.2, 0.0f, 100.0, 48000.0);
    EXPECT_NE(at0, 0.0f);
    EXPECT_EQ(t->sample(0.2, 0.6f, 100.0, 48000.0), at0);
    EXPECT_EQ(t->sample(0.2, 1.0f, 100.0, 48000.0), at0);
}

TEST(WavetableRead, InterpolatesBetweenSamplesAndWrapsThePhase) {
    const auto& basic = *Wavetable::builtIn()[0];
    const float* level0 = basic.data.data();
    const double between = 10.5 / 2048;
    EXPECT_NEAR(basic.sample(between, 0.0f, 20.0, 48000.0), 0.5f * (level0[10] + level0[11]),
                1e-7f);
    // The last sample interpolates towards the guard, which repeats sample 0.
    const double last = 2047.5 / 2048;
    EXPECT_NEAR(basic.sample(last, 0.0f, 20.0, 48000.0), 0.5f * (level0[2047] + level0[0]), 1e-7f);
    EXPECT_EQ(basic.sample(1.25, 0.0f, 20.0, 48000.0), basic.sample(0.25, 0.0f, 20.0, 48000.0));
    EXPECT_EQ(basic.sample(-0.75, 0.0f, 20.0, 48000.0), basic.sample(0.25, 0.0f, 20.0, 48000.0));
}

}  // namespace
}  // namespace orvane::modules::synth
