/*
 * Drives the delay module with impulses and noise, then checks where the echoes land, how loud
 * they are and on which side. Each test builds a runner from named settings, feeds it a block and
 * reads the output by sample index, with expected positions counted at 48 kHz unless a rate is
 * passed. The module keeps its lines and its gliding delay between process calls, so tests of a
 * settled synced delay first run a long silent block. Peak searches find an echo, while sums of
 * squares show that a stretch is exactly silent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/modules/types.h"
#include "engine/testing/module_runner.h"

namespace orvane::modules {
namespace {

using testing::ModuleRunner;
using testing::StereoSignal;
using Settings = std::map<std::string, float>;

// The runner keeps a reference to the type: one that lives as long as the test.
const ModuleType& kDelay() {
    static const ModuleType type = delayType();
    return type;
}

// The vectors are value-initialised, so the samples start at zero; tests then set single samples
// to make impulses.
StereoSignal silence(size_t frames) {
    return {std::vector<float>(frames), std::vector<float>(frames)};
}

// Index of the largest magnitude in [from, to).
size_t peakAt(const std::vector<float>& x, size_t from, size_t to) {
    // The index counts from the start of x, not from `from`, and the first of equal peaks wins.
    // The range is not clipped, so `to` must not exceed the size.
    return static_cast<size_t>(
        std::max_element(x.begin() + from, x.begin() + to,
                         [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
        x.begin());
}

// Sum of squares in double. It is zero just when the samples are all zero (barring underflow),
// which is why tests compare it with 0.0 exactly; `to` may run past the end.
double energy(const std::vector<float>& x, size_t from, size_t to) {
    double e = 0.0;
    for (size_t i = from; i < to && i < x.size(); ++i) e += static_cast<double>(x[i]) * x[i];
    return e;
}

TEST(Delay, SyncedDivisionsAfterTheGlide) {
    struct Case {
        const char* name;
        float division;
        double tempo;
        size_t samples;
    };
    // At 60 bpm a beat is 1 s, so 2/1 is 8 s and dotted 12 s, cut to 8 s or 384000 samples. At 240
    // bpm the same division is 3 s, or 144000 samples, below the cap.
    const Case cases[] = {
        {"1/4 at 120 bpm is half a second", 13, 120.0, 24000},
        {"1/8 (the default) at 120 bpm is a quarter second", 10, 120.0, 12000},
        {"1/4T at 120 bpm is a third of a second", 12, 120.0, 16000},
        {"2/1D at 60 bpm asks 12 s and gets the 8 s cap", 23, 60.0, 384000},
        {"a division beyond the list is the last, 2/1D", 30, 240.0, 144000},
    };
    for (const Case& c : cases) {
        ModuleRunner run(kDelay(),
                         {{"sync", 1}, {"division", c.division}, {"mix", 1}, {"feedback", 0}});
        run.module().setTempo(c.tempo);
        // 100000 samples are about 42 time constants of 2400 samples, so what is left of the glide
        // is far below a thousandth of a sample.
        run.process(silence(100000));  // the glide from the free 350 ms settles
        // The extra 100 frames keep the index after the echo valid and let a late peak show.
        // Opposite signs left and right would reveal swapped channels.
        StereoSignal in = silence(c.samples + 100);
        in.left[0] = 1.0f;
        in.right[0] = -1.0f;
        const StereoSignal out = run.process(in);
        EXPECT_EQ(peakAt(out.left, 0, out.left.size()), c.samples) << c.name;
        EXPECT_NEAR(out.left[c.samples], 1.0f, 1e-5f) << c.name;
        EXPECT_NEAR(out.right[c.samples], -1.0f, 1e-5f) << c.name;
        EXPECT_NEAR(out.left[c.samples + 1], 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(out.left[c.samples - 1], 0.0f, 1e-5f) << c.name;
    }
}

TEST(Delay, SyncGlidesFromTheFreeTimeWithA50MsTimeConstant) {
    // Prepared at the free 2000 ms (96000 samples) with sync to 1/16 at 120 bpm (6000).
    ModuleRunner run(kDelay(),
                     {{"time", 2000}, {"sync", 1}, {"division", 7}, {"mix", 1}, {"feedback", 0}});
    StereoSignal in = silence(20000);
    in.left[0] = 1.0f;
    const StereoSignal out = run.process(in);
    // The echo of the impulse sounds where the gliding delay meets the time elapsed.
    const double coef = 1.0 - std::exp(-1.0 / (0.05 * 48000.0));
    // A model of the glide: each sample closes a fixed share of the gap to 6000. At sample n the
    // impulse is n samples old, so it is heard once the delay has shrunk to n, here near 8550.
    double d = 96000.0;
    size_t meets = 0;
    for (size_t n = 0; n < in.left.size(); ++n) {
        d = (6000.0 - d) * coef + d;
        if (d <= static_cast<double>(n)) {
            meets = n;
            break;
        }
    }
    // If the loop never met, `meets` would still be 0 and the test would stop here.
    ASSERT_GT(meets, 8000u);  // far from both the start and the target time
    ASSERT_LT(meets, 9000u);
    const size_t peak = peakAt(out.left, 1, out.left.size());
    // At the meeting point the delay still shrinks by about one sample per sample, so the read
    // point moves about two at a time and can straddle the impulse; hence the tolerance of 2.
    EXPECT_NEAR(static_cast<double>(peak), static_cast<double>(meets), 2.0);
}

TEST(Delay, MixZeroIsExactlyTheInput) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    StereoSignal in = silence(20000);
    for (size_t i = 0; i < in.left.size(); ++i) in.left[i] = u(gen), in.right[i] = u(gen);
    for (float mode : {0.0f, 1.0f}) {
        // At 3 ms and 0.95 feedback the lines fill with strong repeats, so exact equality needs a
        // wet gain of exactly zero and a dry gain of exactly one.
        ModuleRunner run(kDelay(), {{"mix", 0}, {"feedback", 0.95f}, {"time", 3}, {"mode", mode}});
        const StereoSignal out = run.process(in);
        EXPECT_EQ(out.left, in.left) << mode;
        EXPECT_EQ(out.right, in.right) << mode;
    }
}

TEST(Delay, MixIsEqualPower) {
    struct Case {
        float mix;
        float dry;
        float echo;
    };
    // The squares of the two gains add up to 1: at 0.5 each is the square root of one half.
    const Case cases[] = {{1.0f, 0.0f, 1.0f}, {0.5f, 0.70710678f, 0.70710678f}};
    for (const Case& c : cases) {
        ModuleRunner run(kDelay(), {{"mix", c.mix}, {"feedback", 0}, {"time", 25}});  // 1200
        StereoSignal in = silence(2400);
        in.left[0] = 1.0f;
        const StereoSignal out = run.process(in);
        EXPECT_NEAR(out.left[0], c.dry, 1e-6f) << c.mix;
        EXPECT_NEAR(out.left[1200], c.echo, 1e-6f) << c.mix;
    }
}

TEST(Delay, PingPongAlternatesSidesStereoKeepsThem) {
    // A left impulse, 1200-sample echoes, feedback 0.5.
    for (float mode : {1.0f, 0.0f}) {
        ModuleRunner run(
            kDelay(),
            {{"mode", mode}, {"mix", 1}, {"feedback", 0.5f}, {"time", 25}, {"tone", 20000}});
        StereoSignal in = silence(6 * 1200);
        in.left[0] = 1.0f;
        const StereoSignal out = run.process(in);
        const bool pingPong = mode > 0.5f;
        if (pingPong) {
            EXPECT_NEAR(out.left[1200], 0.5f, 1e-6f) << "both inputs are averaged";
        }
        // Large enough that the first echo passes the decay check, having no earlier one to
        // compare with.
        double previous = 1e9;
        for (int k = 1; k <= 5; ++k) {
            // The window opens two samples early for the interpolation and leaves 60 for the tail
            // of the tone filter; the last one ends at 6060, inside the 7200 frames.
            const size_t from = k * 1200 - 2, to = k * 1200 + 60;
            const double l = energy(out.left, from, to), r = energy(out.right, from, to);
            const bool onLeft = !pingPong || k % 2 == 1;
            EXPECT_GT(onLeft ? l : r, 1e-4) << "echo " << k << " mode " << mode;
            EXPECT_EQ(onLeft ? r : l, 0.0) << "echo " << k << " mode " << mode;
            // Each repeat is scaled by the feedback and filtered by the tone.
            const double e = l + r;
            // Feedback of 0.5 scales energy by 0.25 at most, and the tone can only take more away;
            // the factor 1.0001 is room for rounding.
            EXPECT_LT(e, previous * 0.25 * 1.0001) << "echo " << k;
            previous = e;
        }
    }
}

TEST(Delay, ZeroFeedbackGivesOneEchoUnfilteredByTheTone) {
    // A 200 Hz tone would smear the first echo over many samples if it sat in the direct path, so
    // the exact zeros after 1200 show that it does not.
    ModuleRunner run(kDelay(), {{"mix", 1}, {"feedback", 0}, {"time", 25}, {"tone", 200}});
    StereoSignal in = silence(4000);
    in.left[0] = 1.0f;
    const StereoSignal out = run.process(in);
    EXPECT_NEAR(out.left[1200], 1.0f, 1e-6f);
    EXPECT_EQ(energy(out.left, 1201, 4000), 0.0);
}

TEST(Delay, ToneDarkensOnlyTheRepeats) {
    auto secondEchoPeak = [](float tone) {
        ModuleRunner run(kDelay(), {{"mix", 1}, {"feedback", 0.5f}, {"time", 25}, {"tone", tone}});
        StereoSignal in = silence(3000);
        in.left[0] = 1.0f;
        const StereoSignal out = run.process(in);
        EXPECT_NEAR(out.left[1200], 1.0f, 1e-6f) << "the first echo is not filtered";
        // The second echo is due at 2400. Unfiltered it would peak at 0.5, so the limits below are
        // a tenth and nine tenths of that.
        return out.left[peakAt(out.left, 2300, 3000)];
    };
    EXPECT_LT(secondEchoPeak(500.0f), 0.5f * 0.1f);
    EXPECT_GT(secondEchoPeak(20000.0f), 0.5f * 0.9f);
}

TEST(Delay, FractionalDelayInterpolatesAndNeverGoesBelowTwoSamples) {
    {
        // 1 ms at 44100 Hz: 44.1 samples. The cubic kernel keeps the echo's sum and
        // centre of mass.
        ModuleRunner run(kDelay(), {{"mix", 1}, {"feedback", 0}, {"time", 1}}, 44100.0);
        StereoSignal in = silence(200);
        in.left[0] = 1.0f;
        const StereoSignal out = run.process(in);
        double sum = 0.0, moment = 0.0;
        // The first moment divided by the sum is the centre of the echo in samples, which must
        // equal the fractional delay itself.
        for (size_t n = 0; n < out.left.size(); ++n) sum += out.left[n], moment += n * out.left[n];
        EXPECT_NEAR(sum, 1.0, 1e-6);
        EXPECT_NEAR(moment / sum, 44.1, 1e-4);
        // With a fraction of 0.1, Catmull-Rom weights give about 0.977 at sample 44 and 0.069 at
        // 45.
        EXPECT_GT(out.left[44], out.left[45]);
        EXPECT_GT(out.left[45], 0.0f);
    }
    {
        // 1 ms at 1000 Hz is one sample: read at two.
        ModuleRunner run(kDelay(), {{"mix", 1}, {"feedback", 0}, {"time", 1}}, 1000.0);
        StereoSignal in = silence(16);
        in.left[0] = 1.0f;
        const StereoSignal out = run.process(in);
        EXPECT_EQ(out.left[1], 0.0f);
        EXPECT_EQ(out.left[2], 1.0f);
    }
}

TEST(Delay, NonFiniteTempoAndSettingsAreIgnored) {
    ModuleRunner run(kDelay(), {{"sync", 1}, {"division", 13}, {"mix", 1}, {"feedback", 0}});
    // The echo at 24000 is a quarter note at 120 bpm, so the tempo in force before this call must
    // survive it.
    run.module().setTempo(std::nan(""));
    run.set("time", std::numeric_limits<float>::quiet_NaN());
    run.process(silence(100000));
    StereoSignal in = silence(24100);
    in.left[0] = 1.0f;
    EXPECT_EQ(peakAt(run.process(in).left, 0, 24100), 24000u);
}

TEST(Delay, ResetSilencesTheLinesAndTone) {
    ModuleRunner run(kDelay(), {{"mix", 1}, {"feedback", 0.9f}, {"time", 10}});
    StereoSignal in = silence(4800);
    in.left[0] = 1.0f;
    // An echo every 480 samples at 0.9 feedback leaves plenty in the lines after this block, so
    // the silence checked below comes from the reset.
    run.process(in);
    run.module().reset();
    const StereoSignal out = run.process(silence(4800));
    EXPECT_EQ(energy(out.left, 0, 4800) + energy(out.right, 0, 4800), 0.0);
}

}  // namespace
}  // namespace orvane::modules
