/*
 * Checks the loops from the bottom up: the frame grid, the single sounds, the mixing buffer, the
 * finished loops and the sounds that wrap past the loop end. Many comparisons are exact on floats,
 * so they repeat the arithmetic of the code in the same order, and regrouping a sum or product on
 * either side can break them. The golden checksums come on top and catch changes that the other
 * cases miss.
 */
#include "studio/src/loops/loops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "studio/src/loops/buf.h"
#include "studio/src/loops/loop_checksum.h"
#include "studio/src/loops/sounds.h"
#include "studio/src/loops/stems.h"

namespace orvane_studio::loops {
namespace {

constexpr float kRate = 48000.0f;
constexpr std::size_t kFrames = 221538;

// One step is 48000 * 60 / 104 / 4 = 6923.08 frames. Each start is truncated from the full
// product, so step 4 begins at 27692, which is also 4 * 6923, but step 31 begins at 214615 and not
// at 31 * 6923 = 214613.
TEST(LoopGrid, LengthAndStepStartsAt48k) {
    EXPECT_EQ(loop_frames(kRate), kFrames);
    EXPECT_EQ(Buf(kRate).frames(), kFrames);
    EXPECT_EQ(step_position(0, kRate), 0u);
    EXPECT_EQ(step_position(1, kRate), 6923u);
    EXPECT_EQ(step_position(4, kRate), 27692u);
    EXPECT_EQ(step_position(31, kRate), 214615u);
}

TEST(LoopGrid, FrameCountsTruncateAndSaturate) {
    EXPECT_EQ(to_frames(2.99f), 2u);
    EXPECT_EQ(to_frames(-5.0f), 0u);
    EXPECT_EQ(to_frames(std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(to_frames(1e30f), std::numeric_limits<std::size_t>::max());
}

// The first number in the braces is the length in seconds: 0.3173077 * 48000 = 15230.77 gives
// 15230 samples, and 0.23076923 * 48000 gives 11076.
TEST(LoopSounds, LengthsAt48k) {
    LoopNoise noise(kDrumSeed);
    EXPECT_EQ(kick_samples(kRate).size(), 21600u);
    EXPECT_EQ(snare_samples(kRate, noise).size(), 14400u);
    EXPECT_EQ(noise_hit_samples(kRate, 45.0f, noise).size(), 5760u);
    EXPECT_EQ(synth_voice_samples(kRate, 33, {0.3173077f, 140.0f, 8.0f, 0.004f}).size(), 15230u);
    EXPECT_EQ(synth_voice_samples(kRate, 60, {0.23076923f, 900.0f, 3.0f, 0.006f}).size(), 11076u);
    EXPECT_EQ(pluck_samples(kRate, 57, noise).size(), 76800u);
}

TEST(LoopSounds, NoteFrequencies) {
    EXPECT_EQ(key_frequency(69), 440.0f);
    EXPECT_FLOAT_EQ(key_frequency(57), 220.0f);
    EXPECT_NEAR(key_frequency(60), 261.6256f, 1e-3f);
}

TEST(LoopSounds, PluckRepeatsItsPeriodWithLoss) {
    // At 4410 Hz key 69 has a period of trunc(4410 / 440) = 10 samples: each sample one
    // period later is the average of two neighbours times 0.996.
    LoopNoise noise(kGuitarSeed);
    const std::vector<float> s = pluck_samples(4410.0f, 69, noise);
    ASSERT_EQ(s.size(), 7056u);
    // Exact equality needs the same grouping as the synthesis: the sum first, then the half, then
    // the loss.
    for (std::size_t i = 0; i + 11 < 40; ++i)
        EXPECT_EQ(s[i + 10], (s[i] + s[i + 1]) * 0.5f * 0.996f) << i;
}

TEST(LoopSounds, SynthVoiceRampsInAndOut) {
    const std::vector<float> s = synth_voice_samples(kRate, 60, {0.1f, 900.0f, 3.0f, 0.006f});
    ASSERT_EQ(s.size(), 4800u);
    EXPECT_EQ(s[0], 0.0f);  // attack starts at zero
    float loudest = 0.0f;
    for (const float v : s) loudest = std::max(loudest, std::fabs(v));
    EXPECT_GT(loudest, 0.1f);
    EXPECT_LT(std::fabs(s.back()), loudest * 0.01f);  // the release has nearly closed
}

// Adds a single sample of 1, so the frame it lands on holds the bare gains. For pan -0.35 they are
// sqrt(1.35 / 2) = 0.8216 and sqrt(0.65 / 2) = 0.5701.
TEST(LoopBuf, PanGains) {
    struct Case {
        float pan, left, right;
    };
    for (const Case c :
         {Case{0.0f, 0.70710677f, 0.70710677f}, Case{-1.0f, 1.0f, 0.0f}, Case{1.0f, 0.0f, 1.0f},
          Case{-0.35f, 0.8215839f, 0.5700877f}}) {  // the hats' gains, to 7 digits
        Buf buf(1000.0f);
        const float one = 1.0f;
        buf.add(3, {&one, 1}, c.pan);
        EXPECT_FLOAT_EQ(buf.left[3], c.left) << c.pan;
        EXPECT_FLOAT_EQ(buf.right[3], c.right) << c.pan;
    }
}

TEST(LoopBuf, AddWrapsAroundTheLoopEnd) {
    Buf buf(100.0f);  // trunc(60 * 100 / 104 * 8) = 461 frames
    ASSERT_EQ(buf.frames(), 461u);
    const std::vector<float> s{1.0f, 2.0f, 3.0f, 4.0f};
    // The four samples land on frames 459, 460, 0 and 1. The second call starts one whole loop
    // later and hits the same frames, so each value doubles. Pan -1 has a left gain of exactly 1
    // and a right gain of 0.
    buf.add(459, s, -1.0f);
    buf.add(459 + 461, s, -1.0f);  // a start beyond the end wraps as well
    EXPECT_EQ(buf.left[459], 2.0f);
    EXPECT_EQ(buf.left[460], 4.0f);
    EXPECT_EQ(buf.left[0], 6.0f);
    EXPECT_EQ(buf.left[1], 8.0f);
    EXPECT_EQ(buf.left[2], 0.0f);
    EXPECT_EQ(buf.right[0], 0.0f);
}

// The peak is 2 from the right channel, so both channels are scaled by 0.8 / 2 = 0.4. The NaN does
// not affect the peak and stays NaN.
TEST(LoopBuf, NormaliseIgnoresNanAndKeepsSilence) {
    std::vector<float> left{0.5f, std::numeric_limits<float>::quiet_NaN()};
    std::vector<float> right{-2.0f, 1.0f};
    normalise(left, right, 0.8f);
    EXPECT_FLOAT_EQ(left[0], 0.2f);
    EXPECT_FLOAT_EQ(right[0], -0.8f);
    EXPECT_TRUE(std::isnan(left[1]));
    std::vector<float> quiet(4, 0.0f), quiet2(4, 0.0f);
    normalise(quiet, quiet2, 0.8f);
    EXPECT_EQ(quiet, std::vector<float>(4, 0.0f));
}

// A rate too low for a single frame (or none at all) gives empty loops rather than a
// division by zero when sounds are added.
TEST(LoopBuf, RatesWithoutFramesGiveEmptyLoops) {
    // At a rate of 0.1 the length is 60 * 0.1 / 104 * 8 = 0.46, which truncates to no frames. The
    // stems have to cope with such rates too, as make_all and kick_loop run on them here.
    for (const float rate : {0.0f, 0.1f, -48000.0f, std::numeric_limits<float>::quiet_NaN()}) {
        Buf buf(rate);
        const std::vector<float> s{1.0f, 2.0f};
        buf.add(5, s, 0.0f);
        EXPECT_EQ(buf.frames(), 0u) << rate;
        for (const Loop& loop : make_all(rate)) {
            EXPECT_TRUE(loop.left.empty()) << loop.id;
            EXPECT_TRUE(loop.right.empty()) << loop.id;
        }
        EXPECT_TRUE(kick_loop(rate).left.empty());
    }
}

// The loops at 48 kHz, made once for the cases below.
class Loops48k : public ::testing::Test {
protected:
    // The suite makes the loops once and shares them through static members, so the cases must
    // only read them.
    static void SetUpTestSuite() {
        loops_ = std::make_unique<std::vector<Loop>>(make_all(kRate));
        kick_ = std::make_unique<Stereo>(kick_loop(kRate));
    }
    static void TearDownTestSuite() {
        loops_.reset();
        kick_.reset();
    }
    static const Loop& loop(std::size_t i) { return (*loops_)[i]; }
    static inline std::unique_ptr<std::vector<Loop>> loops_;
    static inline std::unique_ptr<Stereo> kick_;
};

TEST_F(Loops48k, FiveLoopsInOrderOfOneLength) {
    const char* ids[] = {"mix", "drums", "bass", "keys", "guitar"};
    ASSERT_EQ(loops_->size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(loop(i).id, ids[i]);
        EXPECT_EQ(loop(i).left.size(), kFrames) << ids[i];
        EXPECT_EQ(loop(i).right.size(), kFrames) << ids[i];
    }
    EXPECT_EQ(kick_->left.size(), kFrames);
    EXPECT_EQ(kick_->right.size(), kFrames);
}

// Multiplying by target / peak could round to a neighbour of the target, yet these checks ask for
// the exact value. A deliberate change to a stem can therefore fail here by the last digit alone.
TEST_F(Loops48k, StemsAreNormalisedToTheirPeaks) {
    EXPECT_EQ(peak(loop(1).left, loop(1).right), 0.7f);
    EXPECT_EQ(peak(loop(2).left, loop(2).right), 0.7f);
    EXPECT_EQ(peak(loop(3).left, loop(3).right), 0.6f);
    EXPECT_EQ(peak(loop(4).left, loop(4).right), 0.6f);
    EXPECT_EQ(peak(kick_->left, kick_->right), 0.8f);
}

TEST_F(Loops48k, MixIsTheWeightedSumWithinItsBound) {
    // The bound is what the mix would reach if all stems peaked together: 0.9 * (0.42 + 0.385 +
    // 0.21 + 0.21) = 1.1025. It lies above 1, so the mix is not guaranteed to stay within full
    // scale.
    const float bound = 0.9f * (0.6f * 0.7f + 0.55f * 0.7f + 0.35f * 0.6f + 0.35f * 0.6f);
    const float p = peak(loop(0).left, loop(0).right);
    EXPECT_GT(p, 0.3f);
    EXPECT_LE(p, bound);
    for (const std::size_t i :
         {std::size_t{0}, std::size_t{6923}, std::size_t{100000}, kFrames - 1})
        EXPECT_EQ(loop(0).right[i], (0.6f * loop(1).right[i] + 0.55f * loop(2).right[i] +
                                     0.35f * loop(3).right[i] + 0.35f * loop(4).right[i]) *
                                        0.9f)
            << i;
}

// A noise source that kept its state from one run to the next would fail here.
TEST_F(Loops48k, TwoRunsAreBitIdentical) {
    const std::vector<Loop> again = make_all(kRate);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(again[i].left, loop(i).left) << loop(i).id;
        EXPECT_EQ(again[i].right, loop(i).right) << loop(i).id;
    }
    EXPECT_EQ(kick_loop(kRate).left, kick_->left);
}

TEST_F(Loops48k, MatchTheGoldenChecksums) {
    std::ifstream file(ORVANE_LOOPS_GOLDEN);
    ASSERT_TRUE(file) << ORVANE_LOOPS_GOLDEN;
    std::vector<std::string> golden;
    // Blank lines and lines starting with '#' in the golden file are skipped. What remains must be
    // twelve lines in order: six loops at 44100, then six at 48000.
    for (std::string line; std::getline(file, line);)
        if (!line.empty() && line[0] != '#') golden.push_back(line);
    std::vector<std::string> now;
    for (const float rate : {44100.0f, 48000.0f})
        for (const std::string& line : checksum_lines(rate)) now.push_back(line);
    EXPECT_EQ(now, golden) << "after a deliberate change of the loops, regenerate "
                              "studio/src/loops/loops.golden with `orvane-loops checksums`";
}

// Which sounds run past the loop end: the plucks of steps 21 to 31 and the bass note of
// step 30; no drum sound and no keys note does.
TEST(LoopTails, OnlyTheLatePlucksAndTheLastBassNoteWrap) {
    // A sound that ends exactly on the last frame does not wrap. The pluck of step 20 ends at
    // 138461 + 76800 = 215261, inside the loop, while that of step 21 ends at 145384 + 76800 =
    // 222184, past 221538.
    const auto wraps = [](unsigned step, std::size_t length) {
        return step_position(step, kRate) + length > kFrames;
    };
    for (unsigned step = 0; step < kSteps; ++step) {
        EXPECT_EQ(wraps(step, 76800), step >= 21) << "pluck " << step;
        EXPECT_FALSE(wraps(step, 5760)) << "hat " << step;
    }
    // The steps and lengths in these lists are written out by hand, so they must be changed
    // together with the patterns in the stems.
    for (const unsigned step : {0u, 3u, 6u, 8u, 11u, 14u, 16u, 19u, 22u, 24u, 27u, 30u})
        EXPECT_EQ(wraps(step, 15230), step == 30) << "bass " << step;
    for (const unsigned step : {0u, 6u, 8u, 16u, 22u, 24u, 27u, 28u})  // drums, kick loop
        EXPECT_FALSE(wraps(step, 21600)) << "kick " << step;
    for (const unsigned step : {4u, 12u, 20u, 28u}) EXPECT_FALSE(wraps(step, 14400)) << step;
    for (const unsigned step : {0u, 3u, 6u, 24u, 27u, 30u})
        EXPECT_FALSE(wraps(step, 11076)) << step;
}

// The guitar's first frame is the start of the step-0 pluck plus the tails of the eleven
// plucks that ring past the loop end, added in the order the plucks were made.
TEST(LoopTails, GuitarFirstFrameHoldsTheWrappedPluckTails) {
    constexpr int kKeys[kSteps] = {57, 64, 69, 72, 76, 72, 69, 64, 53, 60, 65, 69, 72, 69, 65, 60,
                                   48, 55, 60, 64, 67, 64, 60, 55, 55, 62, 67, 71, 74, 71, 67, 62};
    // One noise source serves all 32 plucks, as its state carries over from one to the next.
    LoopNoise noise(kGuitarSeed);
    float left = 0.0f, right = 0.0f, head = 0.0f;
    int tails = 0;
    for (unsigned step = 0; step < kSteps; ++step) {
        // Made before the test that may skip the step, so that the noise is used in the same order
        // as in the stem.
        const std::vector<float> pluck = pluck_samples(kRate, kKeys[step], noise);
        const std::size_t start = step_position(step, kRate);
        std::size_t i = 0;
        if (step > 0) {
            if (start + pluck.size() <= kFrames) continue;
            // The index of the pluck's sample that falls on frame 0. For step 21 it is 221538 -
            // 145384 = 76154, still within the 76800 samples.
            i = kFrames - start;
            ++tails;
        }
        // Even steps sit to the left and odd steps to the right; the pan and the level 0.6 must
        // match the guitar stem.
        const float pan = step % 2 == 0 ? -0.3f : 0.3f;
        const float s = pluck[i] * 0.6f;
        left += std::sqrt((1.0f - pan) * 0.5f) * s;
        right += s * std::sqrt((pan + 1.0f) * 0.5f);
        if (step == 0) head = left;
    }
    EXPECT_EQ(tails, 11);
    const Buf stem = guitar_stem(kRate);
    EXPECT_EQ(stem.left[0], left);
    EXPECT_EQ(stem.right[0], right);
    EXPECT_GT(std::fabs(left - head), 0.01f);  // the tails are audible, not rounding noise

    const std::vector<Loop> loops = make_all(kRate);
    // Repeats the scaling of normalise, with the peak taken over the whole stem and not just this
    // frame.
    const float factor = 0.6f / peak(stem.left, stem.right);
    EXPECT_EQ(loops[4].left[0], left * factor);
    EXPECT_EQ(loops[4].right[0], right * factor);
}

// The bass note of step 30 continues at the loop start, where the step-0 note is still
// silent (its attack starts at zero).
TEST(LoopTails, BassFirstFrameHoldsTheTailOfStep30) {
    const std::vector<float> note =
        synth_voice_samples(kRate, 43, {0.3173077f, 140.0f, 8.0f, 0.004f});
    // Step 30 starts at frame 207692, so its sample 13846 of 15230 lands on frame 0.
    const float tail = note[kFrames - step_position(30, kRate)];
    const Buf stem = bass_stem(kRate);
    EXPECT_NE(tail, 0.0f);
    // The factor is the centre pan gain, sqrt(0.5). Equality holds because no other note adds
    // anything but zero to this frame.
    EXPECT_EQ(stem.left[0], 0.70710677f * tail);
    EXPECT_EQ(stem.right[0], tail * 0.70710677f);
}

}  // namespace
}  // namespace orvane_studio::loops
