#include "engine/dsp/fast_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvane::dsp {
namespace {

TEST(FastTanh, StaysWithinItsBoundOfTheExactValue) {
    double worst = 0.0;
    float worstAt = 0.0f;
    // Every float step of 1/4096 from -12 to 12, and a sweep of tiny values.
    for (int i = -12 * 4096; i <= 12 * 4096; ++i) {
        const float x = static_cast<float>(i) / 4096.0f;
        const double error = std::fabs(fastTanh(x) - std::tanh(static_cast<double>(x)));
        if (error > worst) worst = error, worstAt = x;
    }
    for (float x = 1e-30f; x < 1e-2f; x *= 1.37f) {
        const double exact = std::tanh(static_cast<double>(x));
        EXPECT_NEAR(fastTanh(x), exact, 2e-7 * exact) << x;
        EXPECT_EQ(fastTanh(-x), -fastTanh(x));
    }
    EXPECT_LE(worst, 4e-7) << "at " << worstAt;
}

TEST(FastTanh, LimitsAndNonNumbers) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(fastTanh(0.0f), 0.0f);
    EXPECT_EQ(fastTanh(9.0f), 1.0f);
    EXPECT_EQ(fastTanh(1e30f), 1.0f);
    EXPECT_EQ(fastTanh(kInf), 1.0f);
    EXPECT_EQ(fastTanh(-kInf), -1.0f);
    EXPECT_TRUE(std::isnan(fastTanh(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_LE(fastTanh(8.99f), 1.0f);
    EXPECT_GE(fastTanh(2.0f), fastTanh(1.9999999f)) << "no step where the two forms meet";
}

}  // namespace
}  // namespace orvane::dsp
