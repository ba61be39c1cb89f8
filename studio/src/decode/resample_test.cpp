/*
 * Checks the resampler first on whole inputs with results worked out by hand, then in pieces
 * against the whole-input result. The comparisons are exact, with no tolerance, so a change in the
 * order of the arithmetic can fail them even when it sounds the same.
 */
#include "studio/src/decode/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <vector>

namespace orvane_studio::decode {
namespace {

TEST(ResampleLinear, InterpolatesBetweenNeighbours) {
    const std::vector<float> in = {0.0f, 1.0f, 2.0f, 3.0f};
    struct Case {
        double ratio;
        std::vector<float> out;
    };
    for (const Case& c : {
             Case{1.0, {0.0f, 1.0f, 2.0f, 3.0f}},
             Case{2.0, {0.0f, 2.0f}},
             // Upsampling by two: midpoints, and the last sample repeats at the end.
             Case{0.5, {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.0f}},
             // trunc(4 / 1.5) = 2 samples, at 0 and 1.5.
             Case{1.5, {0.0f, 1.5f}},
         }) {
        // These inputs and positions are exact in binary, so equality holds without rounding.
        EXPECT_EQ(resample_linear(in, c.ratio), c.out) << c.ratio;
    }
}

TEST(ResampleLinear, CountsFramesAsTheSourceToOutputRatio) {
    // 44100 Hz to 48000 Hz: ratio 0.91875, 44100 frames become 48000.
    const std::vector<float> second(44100, 0.5f);
    const std::vector<float> out = resample_linear(second, 44100.0 / 48000.0);
    // The count is truncated, so a quotient even slightly under 48000 would give 47999.
    EXPECT_EQ(out.size(), 48000u);
    // The last output has no right neighbour and repeats the last input.
    EXPECT_EQ(out.back(), 0.5f);
}

TEST(ResampleLinear, GivesNothingForNoInputOrABadRatio) {
    const std::vector<float> in = {1.0f, 2.0f};
    for (double ratio : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity()}) {
        EXPECT_TRUE(resample_linear(in, ratio).empty()) << ratio;
    }
    EXPECT_TRUE(resample_linear({}, 0.5).empty());
}

TEST(LinearResampler, PiecesGiveWhatTheWholeInputGives) {
    // Any cut of the input into pieces, at any ratio, makes the same samples
    // as resampling it at once; a limit stops the output where it says.
    std::vector<float> input(5000);
    // The sine plus a step that restarts every 7 samples makes neighbours differ, so a read from a
    // wrong index shows up.
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin(0.37f * float(i)) + float(i % 7);
    // The fixed seed keeps the random cuts the same from run to run.
    std::mt19937 random(11);
    // Ratios above 1 skip inputs between outputs, and those below 1 read the same pair repeatedly.
    // Even 8.0 gives 625 outputs from 5000 inputs, enough for the 100 compared at the end.
    for (double ratio : {1.0, 0.5, 44100.0 / 48000.0, 1.5, 8.0, 1000.0 / 48000.0, 7.3}) {
        SCOPED_TRACE(ratio);
        const std::vector<float> whole = resample_linear(input, ratio);
        // 0 stands for random lengths of 1 to 900; single samples make the held input matter at
        // each cut.
        for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(0)}) {
            LinearResampler resampler(ratio);
            std::vector<float> out;
            for (std::size_t at = 0; at < input.size();) {
                const std::size_t n =
                    std::min(input.size() - at, piece ? piece : 1 + random() % 900);
                resampler.push(std::span(input).subspan(at, n), out, SIZE_MAX);
                at += n;
            }
            resampler.finish(out, SIZE_MAX);
            ASSERT_EQ(out, whole) << "pieces of " << piece;
        }
        // The push already reaches the limit of 100, so finish() must add nothing although outputs
        // are left.
        LinearResampler limited(ratio);
        std::vector<float> out;
        limited.push(input, out, 100);
        limited.finish(out, 100);
        EXPECT_EQ(out, std::vector<float>(whole.begin(), whole.begin() + 100));
    }
}

}  // namespace
}  // namespace orvane_studio::decode
