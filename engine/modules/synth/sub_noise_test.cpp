// The sub oscillator and the noise colours, and the generator they draw from.
#include "engine/modules/synth/sub_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/modules/synth/noise.h"
#include "engine/modules/synth/oscillators.h"
#include "engine/modules/synth/synth_module.h"
#include "engine/testing/spectrum.h"

namespace orvane::modules::synth {
namespace {

constexpr double kRate = 48000.0;

// A voice whose plain values are the synth's defaults, with sub and noise settings
// overridden, and the sub-noise section decoded from them.
struct SubNoiseVoice {
    // Copied from the built synth because its indices are already filled in and match that synth's
    // setting list; a default SubNoise would hold -1 in each of them.
    SubNoise section = SynthModule<Oscillators>::built().oscillators.subNoise;
    std::vector<float> values;
    SubNoise::State state;
    Noise noise;

    SubNoiseVoice(float subWave, float subOctave, float subLevel, float noiseType,
                  float noiseLevel) {
        // Values are pushed in list order, so a setting's index is also its position here.
        for (const ParamDesc& p : SynthModule<Oscillators>::built().params)
            values.push_back(p.defaultValue);
        const SubNoise::Indices& i = section.indices;
        values[static_cast<size_t>(i.subWave)] = subWave;
        values[static_cast<size_t>(i.subOctave)] = subOctave;
        values[static_cast<size_t>(i.subLevel)] = subLevel;
        values[static_cast<size_t>(i.noiseType)] = noiseType;
        values[static_cast<size_t>(i.noiseLevel)] = noiseLevel;
        // Decoding has to follow the overrides, since the waveform, octave and noise type are read
        // from the decoded members and not from values.
        section.decode(values.data());
    }

    // `frames` frames at `pitch`, left and right.
    std::vector<float> run(int frames, double pitch, std::vector<float>* right = nullptr) {
        VoiceContext ctx;
        // Both ends of the block point at the same values, so no setting ramps during a run.
        ctx.from = values.data();
        ctx.to = values.data();
        std::vector<float> left(static_cast<size_t>(frames));
        if (right) right->assign(static_cast<size_t>(frames), 0.0f);
        // The state and the generator belong to the voice, so a second run continues where the
        // first stopped.
        for (int n = 0; n < frames; ++n) {
            float l = 0.0f, r = 0.0f;
            section.sample(state, ctx, pitch, kRate, noise, l, r);
            left[static_cast<size_t>(n)] = l;
            if (right) (*right)[static_cast<size_t>(n)] = r;
        }
        return left;
    }
};

// The order follows the "noise.type" choices, because the tests pass these enumerators as setting
// values.
enum NoiseType { kWhite, kPink, kBrown };

TEST(SubNoiseDecode, ReadsTheBlockChoices) {
    // The fractions show that choices are rounded, not truncated: 2.4 gives waveform 2 and 1.6
    // gives noise type 2.
    SubNoiseVoice v(2.4f, 1.0f, 0.0f, 1.6f, 0.0f);
    EXPECT_EQ(v.section.subWave, 2);
    EXPECT_EQ(v.section.subTransposition, -24);
    EXPECT_EQ(v.section.noiseType, 2);
    EXPECT_FALSE(v.section.subOrNoise);
    SubNoiseVoice w(0.0f, 0.0f, 0.0f, 0.0f, 0.3f);
    EXPECT_EQ(w.section.subTransposition, -12);
    EXPECT_TRUE(w.section.subOrNoise);
}

// Rising zero crossings of the sub over one second are its frequency.
TEST(SubOscillator, SoundsOneOrTwoOctavesBelowThePitch) {
    struct Case {
        float octave;
        double pitch, hz;
    };
    for (const Case c :
         {Case{0.0f, 69.0, 220.0}, Case{1.0f, 69.0, 110.0}, Case{0.0f, 81.0, 440.0}}) {
        SubNoiseVoice v(0.0f, c.octave, 1.0f, 0.0f, 0.0f);
        // One frame more than a second gives 48000 neighbouring pairs. The sine starts at exactly
        // 0 with no frame before it, so its start is not counted as a crossing, and the tolerance
        // of 1 covers a cycle that ends at the very edge.
        const std::vector<float> out = v.run(static_cast<int>(kRate) + 1, c.pitch);
        int crossings = 0;
        for (size_t n = 1; n < out.size(); ++n) crossings += out[n - 1] < 0.0f && out[n] >= 0.0f;
        EXPECT_NEAR(crossings, c.hz, 1.0) << "octave choice " << c.octave << ", pitch " << c.pitch;
    }
}

TEST(SubOscillator, IsCentredAndScaledByItsLevel) {
    SubNoiseVoice v(1.0f, 0.0f, 0.5f, 0.0f, 0.0f);  // square
    std::vector<float> right;
    // Pitch 60 less 12 semitones is about 130.8 Hz, so 2000 frames hold over five cycles, with
    // plenty of frames away from the smoothed edges where the square sits at its full level.
    const std::vector<float> left = v.run(2000, 60.0, &right);
    EXPECT_EQ(left, right);
    float peak = 0.0f;
    for (float s : left) peak = std::max(peak, std::fabs(s));
    EXPECT_NEAR(peak, 0.5f, 1e-6f);
}

TEST(SubNoise, SilentSourcesAddNothingAndStandStill) {
    SubNoiseVoice v(1.0f, 0.0f, 0.0f, kPink, 0.0f);
    // Nonzero starting values make both a reset and an advance visible; from zero, a reset would
    // go unnoticed.
    v.state.subPhase = 0.3;
    v.state.pink[0][0] = 0.25f;
    const uint32_t noiseState = v.noise.state;
    const std::vector<float> out = v.run(64, 60.0);
    for (float s : out) ASSERT_EQ(s, 0.0f);
    EXPECT_EQ(v.state.subPhase, 0.3);
    EXPECT_EQ(v.state.pink[0][0], 0.25f);
    EXPECT_EQ(v.noise.state, noiseState);  // no draw taken
}

TEST(Noise, IsStereoWithDifferentDrawsPerChannel) {
    SubNoiseVoice v(0.0f, 0.0f, 0.0f, kWhite, 1.0f);
    std::vector<float> right;
    const std::vector<float> left = v.run(256, 60.0, &right);
    int same = 0;
    for (size_t n = 0; n < left.size(); ++n) same += left[n] == right[n];
    // Allows one chance match in 256 frames, whereas a single draw shared by both channels would
    // match in all of them.
    EXPECT_LT(same, 2);
}

// Power density of one channel in two bands four octaves apart: white noise stays
// flat, pink falls 3 dB and brown 6 dB per octave.
TEST(Noise, ColoursSlopeByTheirDecibelsPerOctave) {
    struct Case {
        const char* name;
        NoiseType type;
        double dbPerOctave;
    };
    const Case cases[] = {{"white", kWhite, 0.0}, {"pink", kPink, -3.0}, {"brown", kBrown, -6.0}};
    for (const Case& c : cases) {
        SubNoiseVoice v(0.0f, 0.0f, 0.0f, static_cast<float>(c.type), 1.0f);
        // The slowest pink band has a time constant of about 1 / (1 - 0.99886) = 877 frames and
        // the brown leak one of 500, so 4800 frames let the start from zero die away.
        v.run(4800, 60.0);  // let the filters settle
        const std::vector<float> out = v.run(1 << 18, 60.0);
        const std::vector<double> p = testing::powerSpectrum(out, 4096, true);
        const double low = testing::bandPower(p, kRate, 200.0, 400.0);
        const double high = testing::bandPower(p, kRate, 3200.0, 6400.0);
        // From 200 to 3200 Hz is a factor of 16, or four octaves, so pink should read -12 dB and
        // brown -24 dB, each within 1 dB.
        EXPECT_NEAR(10.0 * std::log10(high / low), 4 * c.dbPerOctave, 1.0) << c.name;
    }
}

TEST(Noise, BrownStaysWithinItsBounds) {
    SubNoiseVoice v(0.0f, 0.0f, 0.0f, kBrown, 1.0f);
    // Brown noise left to itself strays only about 0.18 from zero on average, so it would seldom
    // come near the limits. From 0.999 a single step of up to 0.02 can cross them.
    v.state.brown[0] = 0.999f;  // start at the edge
    v.state.brown[1] = -0.999f;
    std::vector<float> right;
    const std::vector<float> left = v.run(200000, 60.0, &right);
    for (size_t n = 0; n < left.size(); ++n) {
        // The limit is inclusive because a clamped frame lands exactly on it: the state is cut to
        // 1, leaks to 0.998 and is multiplied by 3.
        ASSERT_LE(std::fabs(left[n]), 3.0f * 0.998f) << n;
        ASSERT_LE(std::fabs(right[n]), 3.0f * 0.998f) << n;
    }
}

TEST(Noise, PinkAndBrownKeepTheirStateBetweenCalls) {
    SubNoiseVoice v(0.0f, 0.0f, 0.0f, kPink, 1.0f);
    v.run(10, 60.0);
    // A nonzero value shows that the filter ran; the change after one more frame shows that it
    // works on the stored state.
    const float b0 = v.state.pink[0][0];
    EXPECT_NE(b0, 0.0f);
    v.run(1, 60.0);
    EXPECT_NE(v.state.pink[0][0], b0);
}

// The generator state before the one that a draw turns into `target`.
uint32_t stateBefore(uint32_t target) {
    // Solves y = x ^ (x << k) for x. The lowest k bits of y are already right, and each pass
    // settles k more: for k = 13, three passes cover 13 x 4 = 52 bits, more than the 32 needed.
    auto undoLeft = [](uint32_t y, int k) {
        uint32_t x = y;
        for (int i = 0; i < 32 / k + 1; ++i) x = y ^ (x << k);
        return x;
    };
    // The same from the top down, as a right shift leaves the highest k bits unchanged.
    auto undoRight = [](uint32_t y, int k) {
        uint32_t x = y;
        for (int i = 0; i < 32 / k + 1; ++i) x = y ^ (x >> k);
        return x;
    };
    // A draw shifts by 13, 17 and 5 in that order, so the steps are undone from the last to the
    // first.
    return undoLeft(undoRight(undoLeft(target, 5), 17), 13);
}

TEST(NoiseGenerator, DrawsXorshiftStatesScaledToMinusOneToOne) {
    Noise n;
    // The seed must not be zero, because xorshift turns zero into zero and the generator would be
    // stuck.
    EXPECT_EQ(n.state, 0x9E3779B9u);
    uint32_t s = 0x9E3779B9u;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    const float expected = static_cast<float>(s * 0x1p-31 - 1.0);
    EXPECT_EQ(n.signedDraw(), expected);
    EXPECT_EQ(n.state, s);

    // State 0x80000000 is 2^31, which scales to 1 - 1 = 0. State 1 gives -1 + 2^-31, which rounds
    // to -1 in single precision.
    struct Case {
        uint32_t drawn;
        float signedValue;
    };
    // The largest state would round to 1 in single precision; draws stay below 1.
    for (const Case c :
         {Case{0x80000000u, 0.0f}, Case{1u, -1.0f}, Case{0xFFFFFFFFu, 0x1.fffffep-1f}}) {
        Noise g;
        g.state = stateBefore(c.drawn);
        EXPECT_EQ(g.signedDraw(), c.signedValue) << std::hex << c.drawn;
        EXPECT_EQ(g.state, c.drawn);
    }
    Noise g;
    g.state = stateBefore(0xFFFFFFFFu);
    EXPECT_LT(g.unitDraw(), 1.0f);
}

}  // namespace
}  // namespace orvane::modules::synth
