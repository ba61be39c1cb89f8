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

// Every float from 2^-126 to 2^128 in steps of 1/1024 of an octave, plus the
// mantissas next to the fold at sqrt(2).
TEST(FastLog2, StaysWithinItsBoundOfTheExactValue) {
    double worst = 0.0;
    float worstAt = 0.0f;
    auto check = [&](float x) {
        // Beyond the series' error, the sum with the exponent rounds to float.
        const double exact = std::log2(static_cast<double>(x));
        const double error = std::fabs(fastLog2(x) - exact) / (1.2e-7 + 6e-8 * std::fabs(exact));
        if (error > worst) worst = error, worstAt = x;
    };
    for (int i = -126 * 1024; i < 128 * 1024; ++i)
        check(std::exp2(static_cast<float>(i) / 1024.0f));
    for (float x = 1.41421356f, y = x; x > 1.4142f;
         x = std::nextafter(x, 0.0f), y = std::nextafter(y, 2.0f))
        check(x), check(y), check(x * 1e-20f), check(y * 1e20f);
    check(1.17549435e-38f);
    check(3.40282347e38f);
    EXPECT_LE(worst, 1.0) << "at " << worstAt;
    EXPECT_EQ(fastLog2(1.0f), 0.0f);
    EXPECT_EQ(fastLog2(0.25f), -2.0f);
}

TEST(FastLog2, FourLanesGiveTheScalarValues) {
    for (float base : {1.17549435e-38f, 1e-9f, 0.7071067f, 1.0f, 1.4142135f, 1.4142137f, 3e38f}) {
        const Float4 x = {base, base * 1.3f, base * 0.9f, base * 1.0000001f};
        const Float4 y = fastLog2Normal(x);
        for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(y[lane], fastLog2Normal(x[lane])) << x[lane];
    }
}

TEST(FastLog2, OutsideTheNormalRangeGivesTheLibraryValue) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (float x : {0.0f, 1e-40f, kInf}) EXPECT_EQ(fastLog2(x), std::log2(x)) << x;
    EXPECT_TRUE(std::isnan(fastLog2(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(fastLog2(-1.0f)));
}

TEST(FastExp2, StaysWithinItsBoundOfTheExactValue) {
    double worst = 0.0;
    float worstAt = 0.0f;
    for (int i = -126 * 4096; i <= 127 * 4096; ++i) {
        const float x = static_cast<float>(i) / 4096.0f;
        const double exact = std::exp2(static_cast<double>(x));
        const double error = std::fabs(fastExp2(x) - exact) / exact;
        if (error > worst) worst = error, worstAt = x;
    }
    EXPECT_LE(worst, 2.5e-7) << "at " << worstAt;
    for (int n = -126; n <= 127; ++n)
        EXPECT_EQ(fastExp2(static_cast<float>(n)), std::ldexp(1.0f, n)) << n;
}

TEST(FastExp2, OutsideItsRangeGivesTheLibraryValue) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (float x : {-130.0f, -126.5f, 127.5f, 200.0f, -kInf, kInf})
        EXPECT_EQ(fastExp2(x), std::exp2(x)) << x;
    EXPECT_TRUE(std::isnan(fastExp2(std::numeric_limits<float>::quiet_NaN())));
}

// Every phase a slow modulator steps through (2^-20 apart over a turn), whole
// turns on either side, and the phases where the quarter folds meet.
TEST(FastSinTurns, StaysWithinItsBoundOfTheExactValue) {
    double worst = 0.0;
    float worstAt = 0.0f;
    auto check = [&](float turns) {
        const double exact = std::sin(2.0 * 3.14159265358979323846 * static_cast<double>(turns));
        const double error = std::fabs(fastSinTurns(turns) - exact);
        if (error > worst) worst = error, worstAt = turns;
    };
    for (int i = 0; i < (1 << 20); ++i) check(static_cast<float>(i) / static_cast<float>(1 << 20));
    for (float turns : {-3.3f, -1.0f, -0.75f, -0.25f, 0.25f, 0.5f, 0.75f, 1.0f, 2.6f, 1000.1f})
        check(turns), check(std::nextafter(turns, 0.0f)), check(std::nextafter(turns, 1e9f));
    EXPECT_LE(worst, 2.5e-7) << "at " << worstAt;
    EXPECT_EQ(fastSinTurns(0.0f), 0.0f);
    EXPECT_EQ(fastSinTurns(0.5f), 0.0f);
    EXPECT_NEAR(fastSinTurns(0.25f), 1.0f, 2.5e-7);
}

// The dB conversions against the exact (double) ones over the levels a
// dynamics processor meets: within 2e-5 dB, and a gain within 1e-6 relative
// plus what the float rounding of a large dB value adds.
TEST(FastDb, ConversionsStayWithinTheirBounds) {
    for (int i = -200 * 64; i <= 60 * 64; ++i) {
        const float db = static_cast<float>(i) / 64.0f;
        const double exact = std::pow(10.0, static_cast<double>(db) / 20.0);
        EXPECT_NEAR(fastDbToGain(db) / exact, 1.0, 1e-6 + 4e-9 * std::fabs(db)) << db;
        const auto gain = static_cast<float>(exact);
        EXPECT_NEAR(fastGainToDb(gain), 20.0 * std::log10(static_cast<double>(gain)), 2e-5) << db;
    }
}

}  // namespace
}  // namespace orvane::dsp
