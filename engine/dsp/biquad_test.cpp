/*
 * Checks the biquad designer and its runners in three ways. Designed sections are compared with a
 * small table of coefficients, with each other at clamped or ignored parameters, and with the
 * decibel level they give at a probe frequency. The mono runner is held to a separate difference
 * equation within a small tolerance. That runner then serves as the yardstick for the stereo
 * chain, which has to match it bit for bit, so a fault in the mono runner would also shift what
 * the chain tests expect.
 */
#include "engine/dsp/biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "engine/dsp/math.h"

namespace orvane::dsp {
namespace {

// |H(e^jw)| of a section in dB.
double responseDb(const Biquad& c, double freq, double rate) {
    // z1 is e^(-jw), a delay of one sample at the probed frequency, and z2 is a delay of two, so
    // the polynomials below are the transfer function on the unit circle. The leading 1.0 of the
    // denominator is the normalised a0.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * freq / rate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> h = (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
    return 20.0 * std::log10(std::abs(h));
}

struct CoefficientCase {
    std::string name;
    // An int rather than a FilterKind, so that rows can hold 9, 200 and -1. The enum's underlying
    // type is fixed as int, which makes the cast of such values well defined.
    int kind;
    double rate, freq, q, gainDb;
    Biquad expected;
};

TEST(BiquadDesign, CoefficientsMatchTheReferenceTable) {
    // Lowpass row traced: w0 = 2 pi 1000 / 48000 = 0.1309, cos = 0.991445, alpha = 0.130526 /
    // 1.4142 = 0.092297, so a0 = 1.092297 and b1 = 0.008555 / a0 = 0.0078322.
    const std::vector<CoefficientCase> cases = {
        {"lowpass 1 kHz Butterworth",
         0,
         48000,
         1000,
         0.7071,
         0,
         {0.0039161, 0.0078322, 0.0039161, -1.8153396, 0.8310041}},
        {"peak 1 kHz Q1 +6 dB",
         4,
         48000,
         1000,
         1,
         6,
         {1.0439531, -1.8953207, 0.8677223, -1.8953207, 0.9116754}},
        {"kind 9 is identity", 9, 48000, 1000, 1, 6, {1, 0, 0, 0, 0}},
        {"kind 200 is identity", 200, 44100, 50, 3, -12, {1, 0, 0, 0, 0}},
        {"negative kind is identity", -1, 44100, 50, 3, -12, {1, 0, 0, 0, 0}},
    };
    for (const CoefficientCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        const Biquad c =
            design(static_cast<FilterKind>(tc.kind), tc.rate, tc.freq, tc.q, tc.gainDb);
        // The table is rounded to seven decimals, an error of up to 5e-8, which 1e-7 leaves room
        // for.
        EXPECT_NEAR(c.b0, tc.expected.b0, 1e-7);
        EXPECT_NEAR(c.b1, tc.expected.b1, 1e-7);
        EXPECT_NEAR(c.b2, tc.expected.b2, 1e-7);
        EXPECT_NEAR(c.a1, tc.expected.a1, 1e-7);
        EXPECT_NEAR(c.a2, tc.expected.a2, 1e-7);
    }
}

// A tolerance of 0.0 demands equal values. The checks are non-fatal, so one failure still reports
// the other coefficients.
void expectSameSection(const Biquad& a, const Biquad& b, double tolerance) {
    EXPECT_NEAR(a.b0, b.b0, tolerance);
    EXPECT_NEAR(a.b1, b.b1, tolerance);
    EXPECT_NEAR(a.b2, b.b2, tolerance);
    EXPECT_NEAR(a.a1, b.a1, tolerance);
    EXPECT_NEAR(a.a2, b.a2, tolerance);
}

TEST(BiquadDesign, FrequencyIsClampedTo10HzAnd049TimesTheRateForEveryKind) {
    for (int kind = 0; kind <= 8; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const auto k = static_cast<FilterKind>(kind);
        // 22000 Hz at 44100 Hz designs at 21609 Hz; 30000 Hz at 48000 Hz at 23520 Hz.
        expectSameSection(design(k, 44100, 22000, 0.8, 5), design(k, 44100, 21609, 0.8, 5), 1e-9);
        // The upper limit is computed as 0.49 times the rate and may differ from the literal in
        // its last bits, hence 1e-9. The lower limit is the constant 10.0 itself, so the two
        // checks below can ask for equality.
        expectSameSection(design(k, 48000, 30000, 0.8, 5), design(k, 48000, 23520, 0.8, 5), 1e-9);
        expectSameSection(design(k, 48000, 2, 0.8, 5), design(k, 48000, 10, 0.8, 5), 0.0);
        expectSameSection(design(k, 48000, -50, 0.8, 5), design(k, 48000, 10, 0.8, 5), 0.0);
    }
}

TEST(BiquadDesign, QBelowTheFloorDesignsAtQ0025) {
    // Both Q values end up as 0.025, giving alpha = 0.1305 / 0.05 = 2.61. For the peak at Q -3, an
    // unfloored alpha would be negative and push a2 above 1, an unstable section.
    expectSameSection(design(FilterKind::Bandpass, 48000, 1000, 0.001, 0),
                      design(FilterKind::Bandpass, 48000, 1000, 0.025, 0), 0.0);
    expectSameSection(design(FilterKind::Peak, 48000, 1000, -3, 6),
                      design(FilterKind::Peak, 48000, 1000, 0.025, 6), 0.0);
}

struct ResponseCase {
    std::string name;
    FilterKind kind;
    double q, gainDb, probeHz, expectedDb, toleranceDb;
};

// Designed at 48 kHz around 1 kHz.
TEST(BiquadDesign, EachKindHasItsShape) {
    // Some expected levels follow by hand. A lowpass has gain Q at its corner, and 20
    // log10(0.7071) = -3.01 dB. The highpass probe at 125 Hz lies three octaves down, so 3 x 12 =
    // 36 dB. The bandpass at a tenth of its centre passes about 0.1 / Q = 0.05, or -26 dB. The
    // notch centre is limited only by rounding, so its row accepts -380 to -20 dB.
    const std::vector<ResponseCase> cases = {
        {"lowpass passes lows", FilterKind::Lowpass, 0.7071, 0, 20, 0, 0.01},
        {"lowpass -3 dB at the corner", FilterKind::Lowpass, 0.7071, 0, 1000, -3.01, 0.02},
        {"lowpass 12 dB/oct above", FilterKind::Lowpass, 0.7071, 0, 4000, -24.1, 0.5},
        {"highpass -3 dB at the corner", FilterKind::Highpass, 0.7071, 0, 1000, -3.01, 0.02},
        {"highpass 12 dB/oct below", FilterKind::Highpass, 0.7071, 0, 125, -36, 0.5},
        {"highpass passes highs", FilterKind::Highpass, 0.7071, 0, 15000, 0, 0.02},
        {"low shelf lifts the lows", FilterKind::LowShelf, 0.7071, 6, 20, 6, 0.02},
        {"low shelf half way at the corner", FilterKind::LowShelf, 0.7071, 6, 1000, 3, 0.05},
        {"low shelf leaves the highs", FilterKind::LowShelf, 0.7071, 6, 20000, 0, 0.02},
        {"high shelf leaves the lows", FilterKind::HighShelf, 0.7071, -6, 20, 0, 0.02},
        {"high shelf cuts the highs", FilterKind::HighShelf, 0.7071, -6, 20000, -6, 0.05},
        {"peak reaches its gain at the centre", FilterKind::Peak, 1, 6, 1000, 6, 1e-9},
        {"peak leaves far frequencies", FilterKind::Peak, 1, 6, 20, 0, 0.02},
        {"bandpass 0 dB at the centre", FilterKind::Bandpass, 2, 0, 1000, 0, 1e-9},
        {"bandpass falls away", FilterKind::Bandpass, 2, 0, 100, -26, 0.5},
        {"notch removes the centre", FilterKind::Notch, 2, 0, 1000, -200, 180},
        {"notch leaves far frequencies", FilterKind::Notch, 2, 0, 20, 0, 0.01},
        {"allpass is flat low", FilterKind::Allpass, 2, 0, 100, 0, 1e-9},
        {"allpass is flat at the centre", FilterKind::Allpass, 2, 0, 1000, 0, 1e-9},
        {"tilt +6 lowers the lows by 3", FilterKind::Tilt, 0.7071, 6, 20, -3, 0.05},
        {"tilt +6 raises the highs by 3", FilterKind::Tilt, 0.7071, 6, 20000, 3, 0.05},
        {"tilt pivots at the frequency", FilterKind::Tilt, 0.7071, 6, 1000, 0, 0.05},
    };
    for (const ResponseCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        const Biquad c = design(tc.kind, 48000, 1000, tc.q, tc.gainDb);
        EXPECT_NEAR(responseDb(c, tc.probeHz, 48000), tc.expectedDb, tc.toleranceDb);
    }
}

TEST(BiquadDesign, GainIsIgnoredByCutsBandpassNotchAndAllpass) {
    for (FilterKind kind : {FilterKind::Lowpass, FilterKind::Highpass, FilterKind::Bandpass,
                            FilterKind::Notch, FilterKind::Allpass}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // The gain does not enter these kinds' formulas, so 18 dB and 0 dB must give identical
        // coefficients.
        expectSameSection(design(kind, 48000, 700, 1.5, 18), design(kind, 48000, 700, 1.5, 0), 0.0);
    }
}

// The same section written as a direct form I difference equation in double.
std::vector<double> directFormOne(const Biquad& c, const std::vector<float>& x) {
    std::vector<double> y(x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        y[i] = c.b0 * x[i] + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        // The older values move first; setting x1 or y1 before x2 or y2 would lose a sample of
        // history.
        x2 = x1, x1 = x[i], y2 = y1, y1 = y[i];
    }
    return y;
}

TEST(BiquadState, RunsTheDifferenceEquationAcrossSplitRuns) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> x(200);
    for (float& v : x) v = noise(rng);
    const Biquad c = design(FilterKind::Peak, 48000, 3000, 0.5, -9);
    const std::vector<double> expected = directFormOne(c, x);

    std::vector<float> data = x;
    BiquadState state;
    // 200 samples make six runs of 32 and a last one of 8. Only the state links them, so memory
    // lost between calls would show at a run boundary.
    for (size_t start = 0; start < data.size(); start += 32)
        state.process(c, data.data() + start,
                      static_cast<int>(std::min<size_t>(32, data.size() - start)));
    // The recursion stays in double and only the stored result is rounded to float, so the two
    // forms differ by little more than one float rounding.
    for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(data[i], expected[i], 1e-6) << "sample " << i;

    // Without the reset the filter's tail would ring on into the silence; with zero memories the
    // output is exactly zero.
    state.reset();
    std::vector<float> silence(16, 0.0f);
    state.process(c, silence.data(), 16);
    for (float v : silence) EXPECT_EQ(v, 0.0f);
}

TEST(BiquadState, StereoRunEqualsTwoSeparateRunsBitExact) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> left(100), right(100);
    for (size_t i = 0; i < left.size(); ++i) left[i] = noise(rng), right[i] = noise(rng);
    const Biquad c = design(FilterKind::Lowpass, 44100, 500, 3, 0);

    // Copied before any filtering, since both runners overwrite their input.
    std::vector<float> expectedLeft = left, expectedRight = right;
    BiquadState l, r;
    l.process(c, expectedLeft.data(), 60);
    r.process(c, expectedRight.data(), 60);
    l.process(c, expectedLeft.data() + 60, 40);
    r.process(c, expectedRight.data() + 60, 40);

    BiquadState sl, sr;
    // The section holds pointers, so c, sl and sr must outlive both calls, and the memories
    // written back by the first call start the second.
    const StereoSection section{&c, &sl, &sr};
    processChain(&section, 1, left.data(), right.data(), 60);
    processChain(&section, 1, left.data() + 60, right.data() + 60, 40);
    for (size_t i = 0; i < left.size(); ++i) {
        ASSERT_EQ(left[i], expectedLeft[i]) << i;
        ASSERT_EQ(right[i], expectedRight[i]) << i;
    }
}

// A chain of any number of sections gives, bit for bit, what running each
// section over each channel in turn gives, its memories carried from call to
// call, whatever the call lengths.
TEST(BiquadState, ChainOfSectionsEqualsEachSectionInTurnBitExact) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const FilterKind kinds[] = {FilterKind::Highpass, FilterKind::Peak,    FilterKind::LowShelf,
                                FilterKind::Notch,    FilterKind::Tilt,    FilterKind::Lowpass,
                                FilterKind::Bandpass, FilterKind::Allpass, FilterKind::HighShelf};
    // Calls shorter than a group matter: with one frame and four sections, section k filters that
    // frame at step k, and all four steps go through the range-checked path.
    const int calls[] = {1, 5, 32, 64, 65, 150, 7};
    // Counts 1 to 3 run only a remainder group, 4 and 8 only groups of four, and the others both,
    // such as 7 = 4 + 3.
    for (int count = 1; count <= 9; ++count) {
        std::vector<Biquad> coefficients;
        for (int k = 0; k < count; ++k)
            coefficients.push_back(
                design(kinds[k], 48000, 80.0 * (k + 1) * (k + 1), 0.4 + 0.3 * k, 6.0 - 2.0 * k));
        std::vector<BiquadState> left(static_cast<size_t>(count)), right(left.size());
        std::vector<BiquadState> wantLeft(left.size()), wantRight(left.size());
        std::vector<StereoSection> chain;
        // Pointers are taken only once the vectors are complete; a later push_back to coefficients
        // could reallocate and leave them dangling.
        for (int k = 0; k < count; ++k) chain.push_back({&coefficients[k], &left[k], &right[k]});
        for (int frames : calls) {
            std::vector<float> l(static_cast<size_t>(frames)), r(l.size());
            // The right channel gets different, quieter noise, so swapped channels would be
            // noticed.
            for (size_t i = 0; i < l.size(); ++i) l[i] = noise(rng), r[i] = 0.25f * noise(rng);
            std::vector<float> expectL = l, expectR = r;
            for (int k = 0; k < count; ++k) {
                wantLeft[k].process(coefficients[k], expectL.data(), frames);
                wantRight[k].process(coefficients[k], expectR.data(), frames);
            }
            processChain(chain.data(), count, l.data(), r.data(), frames);
            // Fatal, because the memories carry over and one mismatch would spoil the later calls.
            ASSERT_EQ(l, expectL) << count << " sections, a call of " << frames;
            ASSERT_EQ(r, expectR) << count << " sections, a call of " << frames;
        }
        // Comparing the memories in double can reveal a difference too small to alter the float
        // output.
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(left[k].z1, wantLeft[k].z1) << count << " sections, memory of " << k;
            EXPECT_EQ(right[k].z2, wantRight[k].z2) << count << " sections, memory of " << k;
        }
    }
}

}  // namespace
}  // namespace orvane::dsp
