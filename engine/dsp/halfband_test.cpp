/*
 * Checks half-band filtering at three levels: the designed taps against stored values, the stage's
 * polyphase loops against plain convolutions summed in double precision, and the oversampler by
 * its delay and by tone levels. The stage comparisons feed noise in runs of uneven length and hold
 * the joined output against one convolution over the whole signal, so they also cover the history
 * carried between calls. Both references take samples before the start as zero, as a freshly
 * initialised stage does.
 */
#include "engine/dsp/halfband.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <span>
#include <vector>

#include "engine/testing/signal.h"

namespace orvane::dsp {
namespace {

struct TapCase {
    int distance;  // from the centre, either side
    double expected;
};

// Needs an odd number of taps, so that the centre index is the true middle: 31 of 63, 8 of 17. A
// distance beyond the centre would index outside the vector.
void expectTaps(const std::vector<float>& taps, const std::vector<TapCase>& cases) {
    const int centre = static_cast<int>(taps.size() - 1) / 2;
    for (const TapCase& tc : cases) {
        SCOPED_TRACE("distance " + std::to_string(tc.distance));
        EXPECT_NEAR(taps[static_cast<size_t>(centre - tc.distance)], tc.expected, 1e-7);
        EXPECT_NEAR(taps[static_cast<size_t>(centre + tc.distance)], tc.expected, 1e-7);
    }
    // Half-band: every other tap away from the centre is (numerically) zero.
    for (int d = 2; d <= centre; d += 2) {
        // A limit and not an equality, since the sine of a multiple of pi can come out as a tiny
        // number instead of 0. The mirrored taps must still match exactly.
        EXPECT_LT(std::fabs(taps[static_cast<size_t>(centre - d)]), 1e-12) << "distance " << d;
        EXPECT_EQ(taps[static_cast<size_t>(centre - d)], taps[static_cast<size_t>(centre + d)]);
    }
    EXPECT_NEAR(std::accumulate(taps.begin(), taps.end(), 0.0), 1.0, 1e-6);
}

TEST(DesignHalfband, Stage1TapsMatchTheReferenceAndSumToOne) {
    const std::vector<float> taps = designHalfband(63, 8.0);
    ASSERT_EQ(taps.size(), 63u);
    EXPECT_NEAR(taps[31], 0.49999997, 1e-7);
    // Distance 31 is the outermost tap: the ideal there is -1 / (31 pi), about -0.01027, and the
    // edge of the window shrinks it to -0.000024.
    expectTaps(taps, {{1, 0.3170729}, {3, -0.1024425}, {31, -0.0000240}});
}

TEST(DesignHalfband, Stage2TapsMatchTheReferenceAndSumToOne) {
    const std::vector<float> taps = designHalfband(17, 6.0);
    ASSERT_EQ(taps.size(), 17u);
    EXPECT_NEAR(taps[8], 0.4999237, 1e-7);
    expectTaps(taps, {{1, 0.3048912}, {3, -0.0712615}});
}

std::vector<float> noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& s : v) s = dist(rng);
    return v;
}

// Zero insertion followed by the full FIR with twice the taps.
std::vector<double> referenceUp(const std::vector<float>& taps, const std::vector<float>& x) {
    std::vector<double> stuffed(2 * x.size(), 0.0), y(2 * x.size(), 0.0);
    for (size_t i = 0; i < x.size(); ++i) stuffed[2 * i] = x[i];
    // The factor 2 restores the level that zero insertion halves. Output 3, for example, gets
    // taps[1] on stuffed[2] and taps[3] on stuffed[0]; its even taps meet inserted zeros, which is
    // what the polyphase form skips.
    for (size_t n = 0; n < y.size(); ++n)
        for (size_t k = 0; k < taps.size() && k <= n; ++k) y[n] += 2.0 * taps[k] * stuffed[n - k];
    return y;
}

// The full FIR kept at every even input position.
std::vector<double> referenceDown(const std::vector<float>& taps, const std::vector<float>& x) {
    std::vector<double> y(x.size() / 2, 0.0);
    for (size_t i = 0; i < y.size(); ++i)
        for (size_t k = 0; k < taps.size() && k <= 2 * i; ++k) y[i] += taps[k] * x[2 * i - k];
    return y;
}

// Runs of 7, 32, 1 and 150 samples, so that calls end at changing places and a
// long call is split into pieces.
template <class Step>
void inUnevenRuns(size_t total, Step step) {
    // A total of 300 gives runs of 7, 32, 1, 150, 7, 32, 1 and a last one cut to 70; both 150 and
    // 70 exceed kPiece.
    const size_t runs[] = {7, 32, 1, 150};
    for (size_t start = 0, r = 0; start < total; ++r) {
        const size_t n = std::min(runs[r % 4], total - start);
        step(start, static_cast<int>(n));
        start += n;
    }
}

TEST(HalfbandStage, PolyphaseUpEqualsZeroInsertionFilteredWithTwiceTheTaps) {
    // The centre tap has index 31 of 63 but 8 of 17, so the single-tap branch is the odd one in
    // the first case and the even one in the second.
    for (auto [count, beta] : {std::pair{63, 8.0}, std::pair{17, 6.0}}) {
        SCOPED_TRACE(count);
        HalfbandStage stage;
        stage.init(count, beta);
        const std::vector<float> x = noise(300, 1);
        std::vector<float> y(600);
        inUnevenRuns(x.size(), [&](size_t start, int n) {
            stage.up(x.data() + start, y.data() + 2 * start, n);
        });
        const std::vector<double> expected = referenceUp(stage.taps, x);
        for (size_t i = 0; i < y.size(); ++i)
            ASSERT_NEAR(y[i], expected[i], 2e-6) << "sample " << i;
    }
}

TEST(HalfbandStage, DownRunsTheFullFirAtTheKeptPositionsOnly) {
    for (auto [count, beta] : {std::pair{63, 8.0}, std::pair{17, 6.0}}) {
        SCOPED_TRACE(count);
        HalfbandStage stage;
        stage.init(count, beta);
        const std::vector<float> x = noise(600, 2);
        // The filter cannot reach -7 from noise within -1..1, so an output left unwritten fails
        // the comparison.
        std::vector<float> y(300, -7.0f);
        inUnevenRuns(y.size(), [&](size_t start, int n) {
            stage.down(x.data() + 2 * start, y.data() + start, n);
        });
        const std::vector<double> expected = referenceDown(stage.taps, x);
        for (size_t i = 0; i < y.size(); ++i)
            ASSERT_NEAR(y[i], expected[i], 2e-6) << "sample " << i;

        float untouched = -7.0f;
        stage.down(x.data(), &untouched, 0);
        EXPECT_EQ(untouched, -7.0f);
    }
}

TEST(HalfbandStage, ResetStartsFromSilence) {
    HalfbandStage stage;
    stage.init(63, 8.0);
    const std::vector<float> x = noise(40, 3);
    std::vector<float> y(80), half(40);
    stage.up(x.data(), y.data(), 40);
    stage.down(y.data(), half.data(), 40);
    stage.reset();
    const std::vector<float> zeros(40, 0.0f);
    stage.up(zeros.data(), y.data(), 40);
    for (float v : y) EXPECT_EQ(v, 0.0f);
    stage.down(zeros.data(), y.data(), 20);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(y[static_cast<size_t>(i)], 0.0f);
}

struct FactorCase {
    int factor;
    // In host frames. Each 63-tap filter delays by 31 samples at twice the rate, so up and down
    // together take 62, or 31 host frames. The 17-tap pair adds 2 x 8 samples at four times the
    // rate, which is 4 more.
    int latency;
};

TEST(Oversampler, UpThenDownIsTheInputDelayedByTheLatency) {
    for (FactorCase tc : {FactorCase{1, 0}, FactorCase{2, 31}, FactorCase{4, 35}}) {
        SCOPED_TRACE(tc.factor);
        Oversampler os;
        os.prepare(tc.factor, 32);
        EXPECT_EQ(os.factor(), tc.factor);
        EXPECT_EQ(os.latencyFrames(), tc.latency);
        if (tc.factor == 1) {
            EXPECT_EQ(os.up(nullptr, 32), nullptr);
            continue;
        }
        // 1 kHz and 7 kHz at 48 kHz: well inside the pass band.
        const std::vector<float> a = testing::sine(1000, 48000, 960, 0.4);
        const std::vector<float> b = testing::sine(7000, 48000, 960, 0.4, 1.0);
        std::vector<float> x(960), y(960);
        for (size_t i = 0; i < x.size(); ++i) x[i] = a[i] + b[i];
        for (size_t start = 0; start < x.size(); start += 32) {
            float* up = os.up(x.data() + start, 32);
            os.down(up, y.data() + start, 32);
        }
        double worst = 0.0;
        // Skips the start-up, where the filters still hold the silence before the signal; their
        // joint response spans about 70 host frames at factor 4. It also keeps i - latency from
        // going below zero.
        for (size_t i = 200; i < y.size(); ++i)
            worst =
                std::max(worst, std::fabs(double(y[i]) - x[i - static_cast<size_t>(tc.latency)]));
        EXPECT_LT(worst, 1e-3);
    }
}

TEST(Oversampler, UpSamplingSuppressesTheImageAbove24kHz) {
    for (int factor : {2, 4}) {
        SCOPED_TRACE(factor);
        Oversampler os;
        os.prepare(factor, 32);
        const std::vector<float> x = testing::sine(5000, 48000, 4800);
        std::vector<float> up(4800u * static_cast<size_t>(factor));
        for (size_t start = 0; start < x.size(); start += 32) {
            const float* u = os.up(x.data() + start, 32);
            std::copy(u, u + 32 * factor, up.begin() + static_cast<long>(start) * factor);
        }
        const double rate = 48000.0 * factor;
        // Drops 960 host frames of start-up and keeps 3840, which is 0.08 s at either factor. That
        // holds 400 whole cycles of 5 kHz and 3440 of 43 kHz, so the strong tone does not leak
        // into the image's reading.
        const std::span<const float> settled(up.data() + 960 * factor, 3840u * factor);
        EXPECT_NEAR(testing::goertzelMagnitude(settled, 5000, rate), 1.0, 1e-3);
        // The zero insertion mirrors 5 kHz to 43 kHz.
        EXPECT_LT(testing::ratioToDb(testing::goertzelMagnitude(settled, 43000, rate)), -70.0);
    }
}

TEST(Oversampler, DownSamplingSuppressesWhatWouldAlias) {
    Oversampler os;
    os.prepare(2, 32);
    // 40 kHz at 96 kHz would fold to 8 kHz at 48 kHz.
    const std::vector<float> x = testing::sine(40000, 96000, 9600);
    std::vector<float> y(4800);
    for (size_t start = 0; start < y.size(); start += 32)
        os.down(x.data() + 2 * start, y.data() + start, 32);
    // Again 0.08 s after the start-up, a whole 640 cycles of the 8 kHz alias.
    const std::span<const float> settled(y.data() + 960, 3840);
    EXPECT_LT(testing::ratioToDb(testing::goertzelMagnitude(settled, 8000, 48000)), -70.0);
}

}  // namespace
}  // namespace orvane::dsp
