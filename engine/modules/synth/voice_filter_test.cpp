// The voice filters: the response of every kind, drive, the comb and the vowel filter,
// cutoff tracking and limits, routing and balance, and stability at full resonance.
#include "engine/modules/synth/voice_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "engine/dsp/math.h"
#include "engine/modules/synth/noise.h"
#include "engine/modules/synth/oscillators.h"
#include "engine/modules/synth/synth_module.h"
#include "engine/testing/signal.h"

namespace orvane::modules::synth {
namespace {

using Kind = FilterKind;
using cd = std::complex<double>;

constexpr double kRate = 48000.0;

const char* nameOf(Kind kind) {
    static const char* const names[] = {"off",        "lowpass12",  "lowpass24", "ladder",
                                        "highpass12", "highpass24", "bandpass",  "notch",
                                        "peak",       "comb",       "formant"};
    return names[static_cast<int>(kind)];
}

// The steady-state gain of one filter channel for a sine of `freq` Hz.
double measuredGain(Kind kind, double cutoff, float resonance, double freq) {
    constexpr double kAmplitude = 1e-3;  // small enough for the ladder's tanh to be linear
    constexpr int kSettle = 12000;       // 250 ms: transients of Q 25 have died away
    constexpr int kMeasure = 4800;       // whole periods of 250 Hz, 1 kHz and 4 kHz
    VoiceFilter filter;
    const std::vector<float> in = testing::sine(freq, kRate, kSettle + kMeasure, kAmplitude);
    std::vector<float> out(in.size());
    for (size_t n = 0; n < in.size(); ++n)
        out[n] = filter.filter(0, 0, kind, in[n], cutoff, resonance, 0.0f, kRate);
    const std::span<const float> tail(out.data() + kSettle, kMeasure);
    return testing::goertzelMagnitude(tail, freq, kRate) / kAmplitude;
}

// The analogue prototype that each kind is the trapezoidal (pre-warped bilinear) image
// of, at the warped frequency: exact at every frequency, not only at the cutoff.
double expectedGain(Kind kind, double cutoff, float resonance, double freq) {
    const double g = std::tan(dsp::kPi * cutoff / kRate);
    const cd s(0.0, std::tan(dsp::kPi * freq / kRate) / g);
    const double r = resonance;
    const double k = 2.0 - 1.96 * r;
    auto den = [&](double damping) { return s * s + damping * s + 1.0; };
    const cd low = 1.0 / den(k), band = s / den(k), high = s * s / den(k);
    switch (kind) {
        case Kind::kLowpass12:
            return std::abs(low);
        case Kind::kLowpass24:
            return std::abs(low / den(1.414));
        case Kind::kHighpass12:
            return std::abs(high);
        case Kind::kHighpass24:
            return std::abs(high * s * s / den(1.414));
        case Kind::kBandpass:
            return std::abs(band);
        case Kind::kNotch:
            return std::abs((s * s + 1.0) / den(k));
        case Kind::kPeak:
            return std::abs(1.0 + (6.0 * r + 0.5) * s / den(1.0));
        case Kind::kLadder: {
            const double q = 0.98 * r * 4.0;
            const cd stage4 = std::pow(1.0 / (1.0 + s), 4);
            return std::abs((1.0 + 0.5 * q) * stage4 / (1.0 + q * stage4));
        }
        default:
            return 1.0;
    }
}

struct ResponseCase {
    Kind kind;
    float resonance;
    double atCutoff;  // the gain at the cutoff, worked out by hand
};

void PrintTo(const ResponseCase& c, std::ostream* os) {
    *os << nameOf(c.kind) << " resonance " << c.resonance;
}

class EveryStateVariableAndLadderKind : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(EveryStateVariableAndLadderKind, MatchesItsAnaloguePrototypeAroundTheCutoff) {
    const ResponseCase c = GetParam();
    constexpr double kCutoff = 1000.0;
    EXPECT_NEAR(expectedGain(c.kind, kCutoff, c.resonance, kCutoff), c.atCutoff,
                1e-3 * c.atCutoff + 1e-9);
    for (double freq : {250.0, 1000.0, 4000.0}) {
        const double expected = expectedGain(c.kind, kCutoff, c.resonance, freq);
        EXPECT_NEAR(measuredGain(c.kind, kCutoff, c.resonance, freq), expected,
                    2e-3 + 2e-3 * expected)
            << freq << " Hz";
    }
}

std::string caseName(const ::testing::TestParamInfo<ResponseCase>& info) {
    return std::string(nameOf(info.param.kind)) + "_resonance" +
           std::to_string(static_cast<int>(std::lround(info.param.resonance * 100)));
}

INSTANTIATE_TEST_SUITE_P(
    VoiceFilter, EveryStateVariableAndLadderKind,
    ::testing::Values(
        // At the cutoff a two-pole stage passes 1 / damping: 0.5 without resonance, 25
        // at full resonance (damping 0.04).
        ResponseCase{Kind::kLowpass12, 0.0f, 0.5}, ResponseCase{Kind::kLowpass12, 1.0f, 25.0},
        // Two stages, damping 2 then 1.414: 0.5 x 0.707.
        ResponseCase{Kind::kLowpass24, 0.0f, 0.5 / 1.414},
        ResponseCase{Kind::kLowpass24, 0.6f, 1.0 / (2.0 - 1.96 * 0.6) / 1.414},
        ResponseCase{Kind::kHighpass12, 0.0f, 0.5},
        ResponseCase{Kind::kHighpass12, 0.8f, 1.0 / 0.432},
        ResponseCase{Kind::kHighpass24, 0.0f, 0.5 / 1.414},
        ResponseCase{Kind::kBandpass, 0.0f, 0.5}, ResponseCase{Kind::kBandpass, 1.0f, 25.0},
        ResponseCase{Kind::kNotch, 0.0f, 0.0}, ResponseCase{Kind::kNotch, 0.9f, 0.0},
        // Peak: the input plus (6 r + 0.5) x band of a damping-1 stage; without resonance
        // it still adds half the band.
        ResponseCase{Kind::kPeak, 0.0f, 1.5}, ResponseCase{Kind::kPeak, 1.0f, 7.5},
        // Ladder: (1 + q/2) / |(1 + j)^4 + q| = (1 + q/2) / (4 - q), q = 3.92 r.
        ResponseCase{Kind::kLadder, 0.0f, 0.25},
        ResponseCase{Kind::kLadder, 0.5f, (1.0 + 0.98) / (4.0 - 1.96)}),
    caseName);

TEST(VoiceFilterDrive, SaturatesTheInputOnlyAboveOneThousandth) {
    // A comb without feedback outputs 0.6 x its (driven) input, so it shows the drive.
    VoiceFilter filter;
    filter.prepare();
    auto driven = [&](float x, float drive) {
        return filter.filter(0, 0, Kind::kComb, x, 1000.0, 0.0f, drive, kRate) / 0.6f;
    };
    for (float x : {-0.8f, 0.05f, 0.3f, 2.0f}) {
        SCOPED_TRACE(x);
        EXPECT_FLOAT_EQ(driven(x, 0.0f), x);
        EXPECT_FLOAT_EQ(driven(x, 0.001f), x) << "0.001 and below leave the input untouched";
        EXPECT_FLOAT_EQ(driven(x, 1.0f), std::tanh(10.0f * x) / std::sqrt(10.0f));
        EXPECT_FLOAT_EQ(driven(x, 0.5f), std::tanh(5.5f * x) / std::sqrt(5.5f));
    }
    EXPECT_NE(driven(0.3f, 0.0011f), 0.3f);
    // "off" passes the input as it is, drive or not.
    EXPECT_EQ(filter.filter(0, 0, Kind::kOff, 0.3f, 1000.0, 1.0f, 1.0f, kRate), 0.3f);
}

// The comb's response to a unit impulse, `frames` long.
std::vector<float> combImpulse(VoiceFilter& filter, double cutoff, double rate, int frames) {
    std::vector<float> out(static_cast<size_t>(frames));
    for (int n = 0; n < frames; ++n)
        out[static_cast<size_t>(n)] =
            filter.filter(1, 0, Kind::kComb, n == 0 ? 1.0f : 0.0f, cutoff, 1.0f, 0.0f, rate);
    return out;
}

TEST(VoiceFilterComb, RingsAtTheCutoffWithSaturatedFeedback) {
    VoiceFilter filter;
    filter.prepare();
    // 480 Hz at 48 kHz: a delay of exactly 100 samples.
    const std::vector<float> out = combImpulse(filter, 480.0, kRate, 300);
    const float echo1 = std::tanh(1.0f) * 0.97f;
    const float echo2 = std::tanh(echo1) * 0.97f;
    for (int n = 0; n < 300; ++n) {
        const float expected = n == 0     ? 0.6f
                               : n == 100 ? 0.6f * echo1
                               : n == 200 ? 0.6f * echo2
                                          : 0.0f;
        ASSERT_FLOAT_EQ(out[static_cast<size_t>(n)], expected) << n;
    }
}

TEST(VoiceFilterComb, DelayIsHeldBetweenTwoAnd4090Samples) {
    VoiceFilter filter;
    filter.prepare();
    // 20 Hz at 96 kHz would be 4800 samples: the delay stops at 4090. The echoes at
    // 8180 and 12270 come after the write position has wrapped around the ring.
    const std::vector<float> slow = combImpulse(filter, 20.0, 96000.0, 12271);
    int echoes = 0;
    for (size_t n = 1; n < slow.size(); ++n) {
        if (slow[n] != 0.0f) {
            ++echoes;
            EXPECT_EQ(n % 4090, 0u) << n;
        }
    }
    EXPECT_EQ(echoes, 3);

    // The highest cutoff at 48 kHz (21.6 kHz): about 2.22 samples, split between the
    // echoes at 2 and 3 samples.
    filter.reset();
    const std::vector<float> fast = combImpulse(filter, 0.45 * kRate, kRate, 4);
    const double d = 1.0 / 0.45;
    const float first = std::tanh(1.0f) * 0.97f * 0.6f;
    EXPECT_EQ(fast[1], 0.0f);
    EXPECT_NEAR(fast[2], first * (1.0 - (d - 2.0)), 1e-6);
    EXPECT_NEAR(fast[3], first * (d - 2.0), 1e-6);

    // Above that the delay never falls below 2.
    filter.reset();
    const std::vector<float> faster = combImpulse(filter, 30000.0, kRate, 4);
    EXPECT_EQ(faster[1], 0.0f);
    EXPECT_FLOAT_EQ(faster[2], first);
    EXPECT_EQ(faster[3], 0.0f);
}

TEST(VoiceFilterComb, ResetClearsTheLineAndItsWritePosition) {
    VoiceFilter filter;
    filter.prepare();
    const std::vector<float> fresh = combImpulse(filter, 700.0, kRate, 400);
    Noise noise;
    for (int n = 0; n < 5000; ++n)
        filter.filter(1, 0, Kind::kComb, noise.signedDraw(), 700.0, 1.0f, 0.0f, kRate);
    filter.reset();
    EXPECT_EQ(combImpulse(filter, 700.0, kRate, 400), fresh);
}

TEST(VoiceFilterComb, WithoutItsLinesPassesTheInputThrough) {
    VoiceFilter filter;  // not prepared
    EXPECT_EQ(filter.filter(0, 0, Kind::kComb, 0.4f, 480.0, 1.0f, 0.0f, kRate), 0.4f);
}

TEST(VoiceFilterFormant, PositionMorphsThroughTheFiveVowels) {
    using F = std::array<float, 3>;
    EXPECT_EQ(Formant::frequencies(0.0f), (F{730, 1090, 2440}));
    EXPECT_EQ(Formant::frequencies(-1.0f), (F{730, 1090, 2440}));
    EXPECT_EQ(Formant::frequencies(0.25f), (F{530, 1840, 2480}));
    EXPECT_EQ(Formant::frequencies(0.5f), (F{270, 2290, 3010}));
    EXPECT_EQ(Formant::frequencies(0.625f), (F{420, 1565, 2710}));  // halfway, rows 2 and 3
    EXPECT_EQ(Formant::frequencies(1.0f), (F{300, 870, 2240}));
    EXPECT_EQ(Formant::frequencies(3.0f), (F{300, 870, 2240}));
}

// The steady-state gain of the vowel filter at `position` for a sine of `freq` Hz.
double formantGain(float position, double freq) {
    Formant formant;
    const std::vector<float> in = testing::sine(freq, kRate, 24000);
    std::vector<float> out(in.size());
    for (size_t n = 0; n < in.size(); ++n) out[n] = formant.run(in[n], position, 1.0f, kRate);
    return testing::goertzelMagnitude(std::span<const float>(out).subspan(14400), freq, kRate);
}

TEST(VoiceFilterFormant, RingsAtTheFormantsOfTheChosenVowel) {
    // 730 Hz is F1 of the first vowel, 270 Hz F1 of the third.
    EXPECT_GT(formantGain(0.0f, 730.0), 5.0 * formantGain(0.0f, 270.0));
    EXPECT_GT(formantGain(0.5f, 270.0), 5.0 * formantGain(0.5f, 730.0));
    // At the centre of F1 the band passes 1 / damping (12.5 at full resonance), x 1.6.
    EXPECT_NEAR(formantGain(0.0f, 730.0), 1.6 * 12.5, 2.0);
}

TEST(VoiceFilterFormant, CutoffPicksTheVowelFrom20HzTo20kHz) {
    struct Case {
        double cutoff;
        float position;
    };
    // 20 Hz: the first vowel; 632 Hz (20 x 1000^0.5): the third; 1.5 kHz (position
    // 0.625): halfway between the third and the fourth; 20 kHz and above: the fifth.
    for (const Case c :
         {Case{20.0, 0.0f}, Case{5.0, 0.0f}, Case{632.456, 0.5f},
          Case{20.0 * std::pow(1000.0, 0.625), 0.625f}, Case{20000.0, 1.0f}, Case{21600.0, 1.0f}}) {
        SCOPED_TRACE(c.cutoff);
        VoiceFilter filter;
        Formant reference;
        Noise noise;
        for (int n = 0; n < 2000; ++n) {
            const float x = noise.signedDraw();
            ASSERT_NEAR(filter.filter(0, 1, Kind::kFormant, x, c.cutoff, 0.7f, 0.0f, kRate),
                        reference.run(x, c.position, 0.7f, kRate), 5e-4)
                << n;
        }
    }
}

TEST(VoiceFilterStability, EveryKindStaysFiniteForTenSecondsOfNoiseAtFullResonance) {
    constexpr int kFrames = 10 * 48000;
    for (int k = 1; k <= static_cast<int>(Kind::kFormant); ++k) {
        const auto kind = static_cast<Kind>(k);
        SCOPED_TRACE(nameOf(kind));
        VoiceFilter filter;
        filter.prepare();
        Noise noise;
        float peak = 0.0f;
        for (int n = 0; n < kFrames; ++n) {
            // The cutoff sweeps from 20 Hz to 21.6 kHz and back once a second.
            const double phase = std::fabs(std::fmod(n / kRate, 1.0) * 2.0 - 1.0);
            const double cutoff = 20.0 * std::pow(1080.0, phase);
            const float y =
                filter.filter(0, 0, kind, noise.signedDraw(), cutoff, 1.0f, 0.0f, kRate);
            if (!std::isfinite(y)) FAIL() << "frame " << n << " cutoff " << cutoff;
            peak = std::max(peak, std::fabs(y));
        }
        EXPECT_LT(peak, 50.0f);
    }
}

// A voice's plain values with the filter section set up; from = to, so the voice's
// value of every setting is the value given.
class VoiceFilterRouting : public ::testing::Test {
protected:
    using Module = SynthModule<Oscillators>;

    VoiceFilterRouting() : shared(Module::built().shared) {
        for (int i = 0; i < Module::built().plainCount; ++i)
            values.push_back(Module::built().params[static_cast<size_t>(i)].defaultValue);
        ctx.from = values.data();
        ctx.to = values.data();
        ctx.frac = 1.0f;
        setFilter(0, Kind::kLowpass24, 500.0f, 0.7f, 0.2f);
        setFilter(1, Kind::kHighpass12, 3000.0f, 0.3f, 0.0f);
    }

    void setFilter(int f, Kind kind, float cutoff, float resonance, float drive) {
        const FilterIndices& at = shared.filters[static_cast<size_t>(f)];
        values[at.type] = static_cast<float>(kind);
        values[at.cutoff] = cutoff;
        values[at.resonance] = resonance;
        values[at.drive] = drive;
        values[at.keyTrack] = 0.0f;
        values[at.env] = 0.0f;
    }

    void setLayout(float filters, float routing, float balance) {
        values[shared.layoutFilters] = filters;
        values[shared.routing] = routing;
        values[shared.balance] = balance;
    }

    // Stereo noise through a voice filter with the current values.
    std::vector<float> render(double pitch = 60.0, float envelope2 = 0.0f) {
        VoiceFilter filter;
        filter.prepare();
        const FilterBlock block = FilterBlock::decode(shared, values.data(), kRate);
        Noise noise;
        std::vector<float> out;
        for (int n = 0; n < 2000; ++n) {
            float left = noise.signedDraw(), right = noise.signedDraw();
            filter.process(block, ctx, pitch, envelope2, left, right);
            out.push_back(left);
            out.push_back(right);
        }
        return out;
    }

    std::vector<float> input() {
        Noise noise;
        std::vector<float> out;
        for (int n = 0; n < 4000; ++n) out.push_back(noise.signedDraw());
        return out;
    }

    Shared shared;
    std::vector<float> values;
    VoiceContext ctx;
};

TEST_F(VoiceFilterRouting, NoFiltersOrAnOffFilterLeaveTheVoiceUnfiltered) {
    setLayout(0, 0, 0.5f);
    EXPECT_EQ(render(), input());
    setLayout(1, 0, 0.5f);
    setFilter(0, Kind::kOff, 500.0f, 1.0f, 1.0f);
    EXPECT_EQ(render(), input());
}

TEST_F(VoiceFilterRouting, ParallelBalanceZeroAndOneSelectOneFilter) {
    setLayout(1, 0, 0.5f);
    const std::vector<float> first = render();
    setFilter(0, Kind::kHighpass12, 3000.0f, 0.3f, 0.0f);
    const std::vector<float> second = render();
    setFilter(0, Kind::kLowpass24, 500.0f, 0.7f, 0.2f);
    ASSERT_NE(first, second);

    setLayout(2, 1, 0.0f);
    EXPECT_EQ(render(), first) << "balance 0: only filter 1 is heard";
    setLayout(2, 1, 1.0f);
    EXPECT_EQ(render(), second) << "balance 1: only filter 2 is heard";

    setLayout(2, 1, 0.25f);
    const std::vector<float> mixed = render();
    for (size_t n = 0; n < mixed.size(); ++n)
        ASSERT_NEAR(mixed[n], 0.75f * first[n] + 0.25f * second[n], 1e-6) << n;
}

TEST_F(VoiceFilterRouting, SerialRunsFilterTwoOnFilterOnesOutputAndIgnoresBalance) {
    setLayout(1, 0, 0.0f);
    const std::vector<float> first = render();
    // Filter 2 alone, fed with filter 1's output.
    VoiceFilter second;
    setFilter(0, Kind::kHighpass12, 3000.0f, 0.3f, 0.0f);
    const FilterBlock alone = FilterBlock::decode(shared, values.data(), kRate);
    std::vector<float> expected;
    for (size_t n = 0; n < first.size(); n += 2) {
        float left = first[n], right = first[n + 1];
        second.process(alone, ctx, 60.0, 0.0f, left, right);
        expected.push_back(left);
        expected.push_back(right);
    }
    setFilter(0, Kind::kLowpass24, 500.0f, 0.7f, 0.2f);
    for (float balance : {0.0f, 1.0f}) {
        setLayout(2, 0, balance);
        EXPECT_EQ(render(), expected) << "balance " << balance;
    }
    // "routing" "parallel" with one filter in use is still one filter.
    setLayout(1, 1, 1.0f);
    EXPECT_EQ(render(), first);
}

// A voice filter reuses its coefficients while their inputs hold still; the
// result is bit for bit that of coefficients made anew for every frame, while
// settings, pitch and envelope 2 hold, step and glide, for every kind.
TEST_F(VoiceFilterRouting, ReusedCoefficientsGiveExactlyWhatFreshOnesGive) {
    setLayout(1, 0, 0.0f);
    const FilterIndices& at = shared.filters[0];
    values[at.env] = 0.5f;
    values[at.keyTrack] = 0.3f;
    for (int k = 0; k <= static_cast<int>(Kind::kFormant); ++k) {
        const auto kind = static_cast<Kind>(k);
        setFilter(0, kind, 800.0f, 0.6f, 0.3f);
        values[at.env] = 0.5f;
        values[at.keyTrack] = 0.3f;
        VoiceFilter cached, fresh;
        cached.prepare();
        fresh.prepare();
        const FilterBlock block = FilterBlock::decode(shared, values.data(), kRate);
        Noise noise;
        for (int n = 0; n < 3000; ++n) {
            if (n == 1000) values[at.cutoff] = 2500.0f;  // a step, then holding
            if (n == 2000) values[at.resonance] = 0.9f;
            const double pitch = n < 1500 ? 60.0 : 60.0 + 0.01 * (n - 1500);  // a glide
            const float envelope2 = n < 500 ? 0.002f * static_cast<float>(n) : 1.0f;
            float left = noise.signedDraw(), right = noise.signedDraw();
            float expectedLeft = left, expectedRight = right;
            cached.process(block, ctx, pitch, envelope2, left, right);
            const double cutoff = filterCutoff(values[at.cutoff], values[at.keyTrack],
                                               values[at.env], pitch, envelope2, kRate);
            expectedLeft = fresh.filter(0, 0, kind, expectedLeft, cutoff, values[at.resonance],
                                        values[at.drive], kRate);
            expectedRight = fresh.filter(0, 1, kind, expectedRight, cutoff, values[at.resonance],
                                         values[at.drive], kRate);
            ASSERT_EQ(left, expectedLeft) << "kind " << k << ", frame " << n;
            ASSERT_EQ(right, expectedRight) << "kind " << k << ", frame " << n;
        }
    }
}

TEST_F(VoiceFilterRouting, CutoffFollowsTheKeyAndEnvelopeTwo) {
    setLayout(1, 0, 0.0f);
    const FilterIndices& at = shared.filters[0];
    auto renderAt = [&](float cutoff, float keyTrack, float env, double pitch, float env2) {
        values[at.cutoff] = cutoff;
        values[at.keyTrack] = keyTrack;
        values[at.env] = env;
        return render(pitch, env2);
    };
    const std::vector<float> at1k = renderAt(1000.0f, 0.0f, 0.0f, 60.0, 0.0f);
    const std::vector<float> at2k = renderAt(2000.0f, 0.0f, 0.0f, 60.0, 0.0f);
    ASSERT_NE(at1k, at2k);
    EXPECT_EQ(renderAt(500.0f, 1.0f, 0.0f, 72.0, 0.0f), at1k)
        << "key tracking 1: an octave up for an octave up";
    EXPECT_EQ(renderAt(1000.0f, 0.5f, 0.0f, 84.0, 0.0f), at2k)
        << "key tracking 0.5: an octave for two";
    EXPECT_EQ(renderAt(1000.0f, 1.0f, 0.0f, 60.0, 0.0f), at1k) << "note 60 is the centre";
    EXPECT_EQ(renderAt(500.0f, 0.0f, 0.25f, 60.0, 0.5f), at1k)
        << "env 0.25 x 8 octaves x envelope 0.5";
    EXPECT_EQ(renderAt(4000.0f, 0.0f, -0.25f, 60.0, 1.0f), at1k)
        << "a negative amount closes the filter";
}

TEST_F(VoiceFilterRouting, TrackedCutoffIsHeldBetween20HzAnd045TimesTheRate) {
    setLayout(1, 0, 0.0f);
    auto renderAt = [&](float cutoff, float keyTrack, float env, double pitch, float env2) {
        values[shared.filters[0].cutoff] = cutoff;
        values[shared.filters[0].keyTrack] = keyTrack;
        values[shared.filters[0].env] = env;
        return render(pitch, env2);
    };
    const std::vector<float> top = renderAt(21600.0f, 0.0f, 0.0f, 60.0, 0.0f);
    const std::vector<float> bottom = renderAt(20.0f, 0.0f, 0.0f, 60.0, 0.0f);
    EXPECT_EQ(renderAt(20000.0f, 1.0f, 0.0f, 127.0, 0.0f), top);
    EXPECT_EQ(renderAt(12000.0f, 0.0f, 1.0f, 60.0, 1.0f), top);
    EXPECT_EQ(renderAt(20.0f, 1.0f, 0.0f, 0.0, 0.0f), bottom);
    EXPECT_EQ(renderAt(1000.0f, 0.0f, -1.0f, 60.0, 1.0f), bottom);
}

TEST(VoiceFilterCutoff, TrackingAndLimits) {
    struct Case {
        float cutoff, keyTrack, env;
        double pitch;
        float envelope2;
        double rate, expected;
    };
    for (const Case c : {
             Case{1000, 0, 0, 60, 0, 48000, 1000},
             Case{1000, 1, 0, 72, 0, 48000, 2000},
             Case{1000, 0.5f, 0, 36, 0, 48000, 500},
             Case{1000, 0, 1, 60, 0.5f, 48000, 16000},
             Case{1000, 0, 0.5f, 60, 0.25f, 48000, 2000},
             Case{20000, 1, 0, 127, 0, 48000, 21600},  // at most 0.45 x rate
             Case{20000, 1, 0, 127, 0, 96000, 43200},
             Case{20000, 0, 1, 60, 1, 44100, 19845},
             Case{20, 0, -1, 60, 1, 48000, 20},  // never below 20 Hz
             Case{100, 1, 0, 0, 0, 48000, 20},
         }) {
        EXPECT_NEAR(filterCutoff(c.cutoff, c.keyTrack, c.env, c.pitch, c.envelope2, c.rate),
                    c.expected, 1e-9 * c.expected)
            << c.cutoff << " Hz, key " << c.keyTrack << " at " << c.pitch << ", env " << c.env
            << " x " << c.envelope2 << ", rate " << c.rate;
    }
}

TEST(VoiceFilterBlock, DecodesCountKindsAndRoutingFromThePlainValues) {
    using Module = SynthModule<Oscillators>;
    const Shared& shared = Module::built().shared;
    std::vector<float> values(static_cast<size_t>(Module::built().plainCount), 0.0f);
    values[shared.layoutFilters] = 2.0f;
    values[shared.filters[0].type] = 10.0f;
    values[shared.filters[1].type] = 2.5f;  // halves away from zero: 3
    values[shared.routing] = 1.0f;
    FilterBlock b = FilterBlock::decode(shared, values.data(), 96000.0);
    EXPECT_EQ(b.count, 2);
    EXPECT_TRUE(b.parallel);
    EXPECT_EQ(b.kinds[0], Kind::kFormant);
    EXPECT_EQ(b.kinds[1], Kind::kLadder);
    EXPECT_EQ(b.rate, 96000.0);
    EXPECT_EQ(b.settings[1].cutoff, shared.filters[1].cutoff);
    EXPECT_EQ(b.balance, shared.balance);

    values[shared.layoutFilters] = 1.0f;
    values[shared.filters[0].type] = 1e9f;  // out of range: clamped, never overflows
    b = FilterBlock::decode(shared, values.data(), 48000.0);
    EXPECT_EQ(b.count, 1);
    EXPECT_FALSE(b.parallel) << "parallel needs both filters";
    EXPECT_EQ(b.kinds[0], Kind::kFormant);
}

}  // namespace
}  // namespace orvane::modules::synth
