#include "studio/src/decode/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
        EXPECT_EQ(resample_linear(in, c.ratio), c.out) << c.ratio;
    }
}

TEST(ResampleLinear, CountsFramesAsTheSourceToOutputRatio) {
    // 44100 Hz to 48000 Hz: ratio 0.91875, 44100 frames become 48000.
    const std::vector<float> second(44100, 0.5f);
    const std::vector<float> out = resample_linear(second, 44100.0 / 48000.0);
    EXPECT_EQ(out.size(), 48000u);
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

}  // namespace
}  // namespace orvane_studio::decode
