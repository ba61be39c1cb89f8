// Construction of wavetables: layout, band limits, normalisation and the built-in spectra.
#include "engine/modules/synth/wavetable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "engine/dsp/math.h"

namespace orvane::modules::synth {
namespace {

// Checks wavetables by reading their stored samples and taking them apart again with the forward
// FFT. Tables come from the shared built-in list, from `fromSpectra` or from a direct `build`;
// `levelOf` finds one level in the flat data, `harmonicsOf` turns it into amplitudes and
// `presentHarmonics` lists those above a floor. The built-in tables are only read, so the tests
// need no order among themselves.
constexpr int kN = Wavetable::kSize;

// The values are indices into `Wavetable::builtIn()`, so their order must follow the order of that
// list.
enum BuiltIn { kBasic, kHarmonicsTable, kResonant, kVowels, kDigital, kPulse, kDarken, kBells };

const Wavetable& builtIn(int index) { return *Wavetable::builtIn().at(static_cast<size_t>(index)); }

// Frames follow one another, each holding its levels in order. With ten levels of 2049 floats,
// frame 2 level 3 starts at (2 * 10 + 3) * 2049 = 47127.
const float* levelOf(const Wavetable& t, int frame, int level) {
    return t.data.data() + (frame * Wavetable::kLevels + level) * Wavetable::kLevelStride;
}

// Amplitude of harmonics 0 to 1024 of one level (a sine of amplitude a gives a).
std::vector<double> harmonicsOf(const float* level) {
    // The guard sample is left out, as it would be a second copy of the first. A sine of amplitude
    // a gives a bin of size a * 1024, hence the factor 2 / 2048; bin 0 has no mirror bin, so a
    // constant offset d reads as 2d.
    std::vector<std::complex<double>> bins(kN);
    for (int s = 0; s < kN; ++s) bins[static_cast<size_t>(s)] = level[s];
    Wavetable::fft(bins, false);
    std::vector<double> amplitudes(kN / 2 + 1);
    for (int k = 0; k <= kN / 2; ++k)
        amplitudes[static_cast<size_t>(k)] = 2.0 * std::abs(bins[static_cast<size_t>(k)]) / kN;
    return amplitudes;
}

// Harmonics louder than `floor`, in ascending order.
std::vector<int> presentHarmonics(const float* level, double floor) {
    const std::vector<double> a = harmonicsOf(level);
    std::vector<int> present;
    for (int k = 1; k <= kN / 2; ++k)
        if (a[static_cast<size_t>(k)] > floor) present.push_back(k);
    return present;
}

TEST(BuiltInWavetables, AreEightTablesOfSixteenFrames) {
    ASSERT_EQ(Wavetable::builtIn().size(), 8u);
    for (const auto& t : Wavetable::builtIn()) {
        ASSERT_TRUE(t);
        EXPECT_EQ(t->frames, 16);
        EXPECT_EQ(t->data.size(), 16u * 10u * 2049u);
    }
    // Two calls must give the same object, since `builtIn(index)` hands out references into it.
    EXPECT_EQ(&Wavetable::builtIn(), &Wavetable::builtIn());
}

// The guard lets a reader interpolate past sample 2047 without wrapping its index, so it must be
// bit for bit the first sample.
TEST(BuiltInWavetables, EveryLevelEndsInAGuardEqualToItsFirstSample) {
    for (const auto& t : Wavetable::builtIn())
        for (int f = 0; f < t->frames; ++f)
            for (int l = 0; l < Wavetable::kLevels; ++l)
                ASSERT_EQ(levelOf(*t, f, l)[kN], levelOf(*t, f, l)[0]) << f << " " << l;
}

TEST(BuiltInWavetables, EveryFramePeaksAtNineTenthsOnLevelZero) {
    for (size_t i = 0; i < Wavetable::builtIn().size(); ++i) {
        const Wavetable& t = *Wavetable::builtIn()[i];
        for (int f = 0; f < t.frames; ++f) {
            const float* level = levelOf(t, f, 0);
            float peak = 0.0f;
            for (int s = 0; s < kN; ++s) peak = std::max(peak, std::fabs(level[s]));
            EXPECT_NEAR(peak, 0.9f, 1e-6f) << "table " << i << " frame " << f;
        }
    }
}

TEST(BuiltInWavetables, BasicFirstFrameIsAScaledSineOnEveryLevel) {
    const Wavetable& t = builtIn(kBasic);
    const float* level0 = levelOf(t, 0, 0);
    for (int s = 0; s < kN; ++s)
        ASSERT_NEAR(level0[s], 0.9 * std::sin(2.0 * dsp::kPi * s / kN), 2e-7) << s;
    // Harmonic 1 lies below every band limit, so no level may differ from level 0, guard included.
    for (int l = 1; l < Wavetable::kLevels; ++l)
        for (int s = 0; s <= kN; ++s) ASSERT_EQ(levelOf(t, 0, l)[s], level0[s]) << l << " " << s;
}

// Level L holds harmonics up to min(1023, 1024 >> L): probed on a frame whose spectrum
// reaches every harmonic.
TEST(BuiltInWavetables, LevelsStopAtTheirTopHarmonic) {
    const Wavetable& t = builtIn(kDarken);  // frame 0: (1/j) / (1 + (j/512)^4), all j
    for (int l = 0; l < Wavetable::kLevels; ++l) {
        // The cap matters on level 0 alone, where 1024 >> 0 would name the dropped bin 1024; level
        // 1 stops at 512 and level 9 at 2.
        const int top = std::min(1023, 1024 >> l);
        const std::vector<double> a = harmonicsOf(levelOf(t, 0, l));
        SCOPED_TRACE("level " + std::to_string(l));
        // The lower bound catches a level cut too early. Harmonic 1023 is the weakest case, about
        // 5.8e-5 before normalisation.
        EXPECT_GT(a[static_cast<size_t>(top)], 1e-5);
        for (int k = top + 1; k <= kN / 2; ++k) ASSERT_LT(a[static_cast<size_t>(k)], 1e-6) << k;
        EXPECT_LT(a[0], 1e-6);  // no DC
    }
}

TEST(BuiltInWavetables, LevelNineHoldsAtMostTheFirstTwoHarmonics) {
    for (const auto& t : Wavetable::builtIn())
        for (int f = 0; f < t->frames; ++f)
            for (int k : presentHarmonics(levelOf(*t, f, 9), 1e-5)) ASSERT_LE(k, 2);
}

TEST(BuiltInWavetables, HarmonicsFirstFrameHoldsOnlyTheFirstTwo) {
    const std::vector<double> a = harmonicsOf(levelOf(builtIn(kHarmonicsTable), 0, 0));
    EXPECT_EQ(presentHarmonics(levelOf(builtIn(kHarmonicsTable), 0, 0), 1e-5),
              (std::vector<int>{1, 2}));
    // Normalisation scales both harmonics alike, so their ratio shows the spectrum's own 1 /
    // sqrt(j) fall whatever the gain.
    EXPECT_NEAR(a[2] / a[1], 1.0 / std::sqrt(2.0), 1e-6);
}

TEST(BuiltInWavetables, PulseFirstFrameIsASquareWithoutEvenHarmonics) {
    const std::vector<double> a = harmonicsOf(levelOf(builtIn(kPulse), 0, 0));
    for (int k = 2; k < 1024; k += 2) ASSERT_LT(a[static_cast<size_t>(k)], 1e-6 * a[1]) << k;
    EXPECT_NEAR(a[3] / a[1], 1.0 / 3.0, 1e-5);
}

// The hash picks 127 harmonics for the first frame and 859 for the last.
TEST(BuiltInWavetables, DigitalFramesHoldTheHashedHarmonics) {
    const Wavetable& t = builtIn(kDigital);
    // The weakest kept harmonic, 1023^-0.7 of the strongest, is far above the floor.
    const std::vector<int> first = presentHarmonics(levelOf(t, 0, 0), 1e-4);
    // The count and the first five numbers together pin the hash: another choice of harmonics
    // could match one of them by chance.
    ASSERT_EQ(first.size(), 127u);
    EXPECT_EQ(std::vector<int>(first.begin(), first.begin() + 5),
              (std::vector<int>{1, 5, 22, 24, 25}));
    EXPECT_EQ(presentHarmonics(levelOf(t, 15, 0), 1e-4).size(), 859u);
}

// The two phases do not follow one formula: shifting a sine by pi would give a negative sine, yet
// a negative cosine is expected. Phase 0 therefore stands for a sine, and the amplitude's sign
// flips either shape.
TEST(WavetableBuild, SignAndPhaseSelectSineOrCosine) {
    struct Case {
        const char* what;
        double amplitude, phase;
        double (*expected)(double angle);
    };
    const Case cases[] = {
        {"amplitude 1, phase 0: sine", 1.0, 0.0, [](double a) { return std::sin(a); }},
        {"amplitude -1, phase 0: negative sine", -1.0, 0.0, [](double a) { return -std::sin(a); }},
        {"amplitude 1, phase pi: negative cosine", 1.0, dsp::kPi,
         [](double a) { return -std::cos(a); }},
        {"amplitude -1, phase pi: cosine", -1.0, dsp::kPi, [](double a) { return std::cos(a); }},
    };
    constexpr int kHarmonic = 3;
    for (const Case& c : cases) {
        // `build` is called without `normalise`, so amplitude 1 must come out as a peak of 1, not
        // 0.9.
        Wavetable t(1);
        std::vector<double> amplitudes(1024, 0.0), phases(1024, 0.0);
        amplitudes[kHarmonic] = c.amplitude;
        phases[kHarmonic] = c.phase;
        t.build(0, amplitudes, phases);
        for (int s = 0; s < kN; ++s)
            ASSERT_NEAR(levelOf(t, 0, 0)[s], c.expected(2.0 * dsp::kPi * kHarmonic * s / kN), 1e-6)
                << c.what << ", sample " << s;
    }
}

TEST(WavetableBuild, SilentFramesStaySilentWhenNormalised) {
    // Three frames read the spectrum at u = 0, 0.5 and 1; 0.5 is exact in binary, so the equality
    // test picks the middle one.
    const auto t = Wavetable::fromSpectra(3, [](double u, int j) {
        return u == 0.5 ? 0.0 : (j == 1 ? 2.0 : 0.0);  // the middle frame is silent
    });
    ASSERT_EQ(t->frames, 3);
    // One frame stride further on lies the whole middle frame, every level and guard. Its peak is
    // 0, and a gain of 0.9 / 0 would turn these zeros into NaN, which fails the comparison.
    for (int i = 0; i < Wavetable::kFrameStride; ++i)
        ASSERT_EQ(t->data[static_cast<size_t>(Wavetable::kFrameStride + i)], 0.0f) << i;
    // A quarter cycle in, at sample 512, the sine is at its top: amplitude 2 must have been scaled
    // to 0.9 despite the silent neighbour.
    EXPECT_NEAR(levelOf(*t, 2, 0)[kN / 4], 0.9f, 1e-6f);
}

// One frame reads the spectrum at u = 0, not at 0 / 0.
TEST(WavetableBuild, FromSpectraOfOneFrameReadsTheSpectrumAtZero) {
    const auto t =
        Wavetable::fromSpectra(1, [](double u, int j) { return u == 0.0 && j == 1 ? 1.0 : 0.0; });
    ASSERT_EQ(t->frames, 1);
    // Were u NaN, `u == 0.0` would be false and the list empty.
    EXPECT_EQ(presentHarmonics(levelOf(*t, 0, 0), 1e-5), std::vector<int>{1});
}

TEST(SineTable, HoldsOneCycleAndTheFormulasLastValue) {
    const std::vector<float>& t = sineTable();
    ASSERT_EQ(t.size(), 4097u);
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_EQ(t[1024], 1.0f);
    EXPECT_EQ(t[3072], -1.0f);
    // The stored value is about -2.4e-16, so this table's last entry differs from its first,
    // unlike a wavetable's guard.
    EXPECT_LT(t[4096], 0.0f);  // sin(2 pi) in double precision, not an exact 0
    EXPECT_GT(t[4096], -1e-15f);
    for (int i = 0; i <= 4096; i += 7)
        EXPECT_EQ(t[static_cast<size_t>(i)],
                  static_cast<float>(std::sin(2.0 * dsp::kPi * i / 4096)));
}

}  // namespace
}  // namespace orvane::modules::synth
