/*
 * Checks a stereo dynamics module in its five modes (0 compressor, 1 limiter, 2 gate, 3 expander,
 * 4 transient shaper) by feeding it synthetic signals and comparing output, latency and meter with
 * worked figures or a reference computed in double precision. Signals go through the runner's own
 * process call when only audio matters, and through the helper with 32-frame runs when the meter
 * or a sidechain is needed. Module state carries over from one call to the next on the same
 * runner, so table-driven tests build a new runner per case, while the ramp and reset tests reuse
 * one on purpose. Times convert at 48 samples per millisecond.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <span>
#include <vector>

#include "engine/modules/types.h"
#include "engine/testing/module_runner.h"
#include "engine/testing/signal.h"

namespace orvane::modules {
namespace {

using testing::ModuleRunner;
using testing::StereoSignal;
using Settings = std::map<std::string, float>;

// The runner keeps a reference to the type: one that lives as long as the test.
const ModuleType& kCompressor() {
    static const ModuleType type = compressorType();
    return type;
}

// Works in double and rounds once to float, so expected levels have the same precision as the
// samples and settings. For example, -6 dB gives about 0.501 and -20 dB gives 0.1.
float dbToAmp(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }
double ampToDb(double amp) { return 20.0 * std::log10(amp); }

StereoSignal dc(float value, int frames) {
    return {std::vector<float>(frames, value), std::vector<float>(frames, value)};
}

// Runs the module in runs of 32 frames with an optional sidechain on port 1, and
// records the "gr" meter after every run.
struct Result {
    StereoSignal out;
    std::vector<float> meters;
};

// Feeds consecutive slices of the signal to one module, so its state carries across slices and
// also into a later call with the same runner. The last slice may be shorter than 32. The
// sidechain, when given, must be at least as long as the input. An empty input yields no meter
// readings, so callers that use meters.back() need at least one frame.
Result runWithSidechain(ModuleRunner& run, const StereoSignal& in, const StereoSignal* sc) {
    const size_t total = in.left.size();
    Result r{{std::vector<float>(total), std::vector<float>(total)}, {}};
    for (size_t start = 0; start < total; start += 32) {
        const int frames = static_cast<int>(std::min<size_t>(32, total - start));
        const float* inPair[2] = {in.left.data() + start, in.right.data() + start};
        // Declared outside the branch below because the port keeps a pointer to this array; it has
        // to stay alive until process has run.
        const float* scPair[2] = {nullptr, nullptr};
        float* outPair[2] = {r.out.left.data() + start, r.out.right.data() + start};
        PortInputs ports;
        ports.ports[0] = inPair;
        ports.connected[0] = true;
        if (sc) {
            scPair[0] = sc->left.data() + start;
            scPair[1] = sc->right.data() + start;
            ports.ports[1] = scPair;
            ports.connected[1] = true;
        }
        run.module().process(ports, outPair, frames);
        r.meters.push_back(run.module().meter(0));
    }
    return r;
}

// Worked with the slope 1/4 - 1 = -0.75: 12 dB over gives -9 dB, so -6 comes out at -15. Inside a
// knee of width 6 the reduction is 0.75 * (x + 3)^2 / 12, where x is the level over the threshold.
// That is 0.5625 dB at x = 0, and 2.25 dB at x = 3, where it meets the straight line.
TEST(Dynamics, CompressorStaticCurveOnDc) {
    struct Case {
        const char* name;
        float knee;
        double inDb;
        double outDb;
    };
    // Threshold -18, ratio 4: above the threshold the level rises 1 dB per 4 dB.
    const Case cases[] = {
        {"below the threshold is untouched", 0, -30.0, -30.0},
        {"exactly at the threshold a hard knee does nothing", 0, -18.0, -18.0},
        {"12 dB over comes out 3 dB over", 0, -6.0, -15.0},
        {"18 dB over comes out 4.5 dB over", 0, 0.0, -13.5},
        {"a 6 dB knee reduces 0.5625 dB at the threshold", 6, -18.0, -18.5625},
        {"a 6 dB knee ends 3 dB over, on the straight curve", 6, -15.0, -17.25},
        {"a 6 dB knee starts 3 dB under", 6, -21.0, -21.0},
    };
    for (const Case& c : cases) {
        // The 0.05 ms attack is 2.4 samples, so the 4800 frames last 2000 time constants and the
        // final sample shows the static curve alone.
        ModuleRunner run(kCompressor(), {{"threshold", -18.0f},
                                         {"ratio", 4.0f},
                                         {"knee", c.knee},
                                         {"attack", 0.05f},
                                         {"release", 5.0f}});
        const Result r = runWithSidechain(run, dc(dbToAmp(c.inDb), 4800), nullptr);
        EXPECT_NEAR(ampToDb(r.out.left.back()), c.outDb, 1e-3) << c.name;
        EXPECT_NEAR(ampToDb(r.out.right.back()), c.outDb, 1e-3) << c.name;
        // The meter gives reduction as a positive number of dB: -6 in and -15 out must read 9.
        EXPECT_NEAR(r.meters.back(), c.inDb - c.outDb, 1e-3) << c.name;
    }
}

TEST(Dynamics, AttackAndReleaseFollowTheirTimeConstants) {
    // 10 ms attack at 48 kHz: after 480 samples 1 - 1/e of the reduction is reached.
    ModuleRunner run(kCompressor(), {{"knee", 0.0f}, {"attack", 10.0f}, {"release", 100.0f}});
    StereoSignal in = dc(1.0f, 480);
    const Result r = runWithSidechain(run, in, nullptr);
    // The input is at 0 dB, so the negated output level is the reduction itself. Threshold and
    // ratio are left at their defaults, and the full 13.5 dB below depends on these being -18 and
    // 4. One time constant reaches about 8.5 dB of it, which also pins the smoothing to the dB
    // scale rather than to linear gain.
    const double reached = -ampToDb(r.out.left.back());
    EXPECT_NEAR(reached / 13.5, 1.0 - std::exp(-1.0), 2e-3);
}

// Each setting must give a gain of exactly 1, because the samples are compared for equality and
// not within a tolerance. At ratio 1 the slope is zero, so the threshold has no effect. At mix 0
// the test shows that the dry path is delayed by the same 48 samples as the processed one;
// otherwise a partial mix would comb-filter.
TEST(Dynamics, TransparentSettingsWithLookaheadAreAnExactDelay) {
    struct Case {
        const char* name;
        Settings settings;
    };
    const Case cases[] = {
        {"compressor at ratio 1", {{"ratio", 1.0f}, {"threshold", -60.0f}}},
        {"expander at ratio 1", {{"mode", 3.0f}, {"ratio", 1.0f}, {"threshold", 0.0f}}},
        {"mix 0 under heavy compression", {{"ratio", 20.0f}, {"threshold", -60.0f}, {"mix", 0}}},
    };
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    StereoSignal in{std::vector<float>(3000), std::vector<float>(3000)};
    for (size_t i = 0; i < in.left.size(); ++i) in.left[i] = u(gen), in.right[i] = u(gen);
    for (const Case& c : cases) {
        Settings s = c.settings;
        s["lookahead"] = 1.0f;  // 48 samples at 48 kHz
        ModuleRunner run(kCompressor(), s);
        ASSERT_EQ(run.latency(), 48) << c.name;
        const StereoSignal out = run.process(in);
        for (size_t i = 0; i < in.left.size(); ++i) {
            // The delay starts out silent, so the first 48 outputs are zero and output 48 is input
            // 0.
            const float wantL = i < 48 ? 0.0f : in.left[i - 48];
            const float wantR = i < 48 ? 0.0f : in.right[i - 48];
            ASSERT_EQ(out.left[i], wantL) << c.name << " at " << i;
            ASSERT_EQ(out.right[i], wantR) << c.name << " at " << i;
        }
    }
}

TEST(Dynamics, NoLookaheadMeansNoLatency) {
    ModuleRunner run(kCompressor(), {{"ratio", 1.0f}});
    EXPECT_EQ(run.latency(), 0);
    const StereoSignal in{{0.1f, -0.2f, 0.3f}, {0.4f, 0.5f, -0.6f}};
    const StereoSignal out = run.process(in);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

// Random noise with full-scale impulses of both signs.
StereoSignal noiseWithImpulses(int frames, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-0.6f, 0.6f);
    StereoSignal s{std::vector<float>(frames), std::vector<float>(frames)};
    // The periods 997, 1511 and 4099 share no factor with the 32-frame run length, so the impulses
    // fall at shifting places within a run. The noise stays within 0.6, which leaves the impulses
    // standing out as sudden peaks. The last assignment wins where impulses coincide.
    for (int i = 0; i < frames; ++i) {
        s.left[i] = u(gen);
        s.right[i] = u(gen);
        if (i % 997 == 500) s.left[i] = 1.0f;
        if (i % 1511 == 700) s.right[i] = -1.0f;
        if (i % 4099 == 2000) s.left[i] = s.right[i] = -1.0f;
    }
    return s;
}

// In limiter mode the drive is the ceiling minus the threshold: -3 and -15 make 12 dB. The upper
// bound has no tolerance, so even a rounding error above the ceiling fails. The last case would
// overshoot by far if its 24 dB of makeup were applied.
TEST(Dynamics, LimiterNeverExceedsItsCeiling) {
    struct Case {
        const char* name;
        Settings settings;
    };
    const Case cases[] = {
        {"no lookahead, no drive", {{"ceiling", -6.0f}, {"threshold", -6.0f}}},
        {"no lookahead, 12 dB drive", {{"ceiling", -3.0f}, {"threshold", -15.0f}}},
        {"5 ms lookahead, 12 dB drive",
         {{"ceiling", -1.0f}, {"threshold", -13.0f}, {"lookahead", 5}}},
        {"10 ms lookahead, makeup ignored",
         {{"ceiling", -0.3f}, {"threshold", -20.0f}, {"lookahead", 10}, {"makeup", 24}}},
    };
    const StereoSignal in = noiseWithImpulses(20000, 11);
    for (const Case& c : cases) {
        Settings s = c.settings;
        s["mode"] = 1.0f;
        ModuleRunner run(kCompressor(), s);
        const float ceiling = dbToAmp(s["ceiling"]);
        const StereoSignal out = run.process(in);
        float peak = 0.0f;
        for (size_t i = 0; i < out.left.size(); ++i)
            peak = std::max({peak, std::fabs(out.left[i]), std::fabs(out.right[i])});
        EXPECT_LE(peak, ceiling) << c.name;
        // It limits: the loudest output sits at the ceiling.
        EXPECT_GT(peak, ceiling * 0.97f) << c.name;
    }
}

TEST(Dynamics, LookaheadLimiterLowersTheGainInsteadOfClipping) {
    // A full-scale 1 kHz sine into a -6 dB ceiling: the lookahead gain settles at the
    // peak's need, so the sine keeps its shape (no third harmonic) at half amplitude.
    ModuleRunner run(kCompressor(),
                     {{"mode", 1.0f}, {"ceiling", -6.0f}, {"threshold", -6.0f}, {"lookahead", 5}});
    // The first 4800 samples are left for the gain to settle. The remaining 4800 hold exactly 100
    // periods of 1 kHz and 300 of 3 kHz, so neither measurement leaks into the other. The
    // 240-sample lookahead spans five periods, so its window always contains a peak and the gain
    // has no reason to move with the waveform.
    const std::vector<float> s = testing::sine(1000.0, 48000.0, 9600);
    const Result r = runWithSidechain(run, StereoSignal{s, s}, nullptr);
    const std::span<const float> settled(r.out.left.data() + 4800, 4800);
    EXPECT_NEAR(testing::goertzelMagnitude(settled, 1000.0, 48000.0), dbToAmp(-6.0), 1e-3);
    EXPECT_LT(testing::goertzelMagnitude(settled, 3000.0, 48000.0), 1e-5);
    EXPECT_NEAR(r.meters.back(), 6.0, 1e-3);
}

// The limiter against its frame-by-frame definition, worked in double precision
// with a full scan of the window of gain needs, in runs of uneven lengths (some
// longer than the lookahead, some of one frame) with the mix moving between runs.
TEST(Dynamics, LimiterMatchesItsFrameByFrameDefinition) {
    struct Case {
        const char* name;
        Settings settings;
    };
    const Case cases[] = {
        {"no lookahead", {{"lookahead", 0.0f}, {"release", 20.0f}}},
        {"one frame of lookahead", {{"lookahead", 0.02f}}},
        {"1 ms, mix and makeup", {{"lookahead", 1.0f}, {"mix", 0.6f}, {"makeup", 12.0f}}},
        {"5 ms, 6 dB into -1 dB", {{"lookahead", 5.0f}}},
        {"10 ms, deep and fast", {{"lookahead", 10.0f}, {"threshold", -25.0f}, {"release", 5.0f}}},
        {"3 ms, slow release", {{"lookahead", 3.0f}, {"release", 2000.0f}}},
    };
    constexpr int kFrames = 12000;
    const int runs[] = {1, 7, 32, 100, 64, 13, 250};
    StereoSignal in = noiseWithImpulses(kFrames, 21);
    for (int i = 0; i < kFrames; ++i) {
        // The swell moves between 0.2 and 1.6. With 6 dB of drive the plain noise stays far below
        // the ceiling at the low end and well above it at the high end, so both the limiting and
        // the release are exercised.
        const float swell = 0.2f + 1.4f * static_cast<float>(std::pow(std::sin(i * 5e-4), 2.0));
        in.left[i] *= swell;
        in.right[i] *= swell;
    }
    for (const Case& c : cases) {
        Settings s = {{"mode", 1.0f},     {"threshold", -7.0f}, {"ceiling", -1.0f},
                      {"release", 50.0f}, {"mix", 1.0f},        {"makeup", 0.0f}};
        for (const auto& [name, value] : c.settings) s[name] = value;
        ModuleRunner run(kCompressor(), s);
        const int lookahead = run.latency();
        // The lookahead rounds to whole samples: 0.02 ms is 0.96 samples and becomes 1.
        ASSERT_EQ(lookahead, static_cast<int>(std::lround(s["lookahead"] * 48.0))) << c.name;

        const double ceiling = std::pow(10.0, s["ceiling"] / 20.0);
        const double drive = std::pow(10.0, (s["ceiling"] - s["threshold"]) / 20.0);
        // The coefficient is held as a float.
        const double release =
            static_cast<double>(static_cast<float>(std::exp(-1.0 / (s["release"] * 48.0))));
        // One place more than the lookahead: the current frame plus all the frames still waiting
        // in the delay. The place after the current one therefore holds the oldest frame, the one
        // that is heard now. Gains start at 1 and delays at silence, matching a new module.
        const size_t places = static_cast<size_t>(lookahead) + 1;
        std::vector<double> needs(places, 1.0), averages(places, 1.0);
        std::vector<float> delayL(places, 0.0f), delayR(places, 0.0f);
        double gain = 1.0, mix = s["mix"];
        size_t at = 0;
        double worstGain = 0.0, worstMeter = 0.0;
        float peak = 0.0f;
        for (int start = 0, k = 0; start < kFrames; ++k) {
            const int n = std::min(runs[k % 7], kFrames - start);
            // Every fifth run moves the mix to a new value and the others keep the last one. For
            // example, k = 4 gives 0.3 + 0.4 = 0.7 and k = 9 gives 0.3 + 0.2 = 0.5.
            const double mixTarget = k % 5 == 4 ? 0.3 + 0.1 * (k % 7) : mix;
            run.set("mix", static_cast<float>(mixTarget));
            StereoSignal part{{in.left.begin() + start, in.left.begin() + start + n},
                              {in.right.begin() + start, in.right.begin() + start + n}};
            float* outs[2] = {part.left.data(), part.right.data()};
            const float* ins[2] = {in.left.data() + start, in.right.data() + start};
            PortInputs ports;
            ports.ports[0] = ins;
            ports.connected[0] = true;
            run.module().process(ports, outs, n);
            double smallest = 1.0;
            // The ring position is not restarted with a new run, so the reference knows nothing of
            // run boundaries except for the mix ramp and the meter. A module whose gain depended
            // on run length would drift away from it.
            for (int i = 0; i < n; ++i, at = (at + 1) % places) {
                const int f = start + i;
                const double level = std::max(std::fabs(in.left[f]), std::fabs(in.right[f]));
                // The gain that brings the driven level down to the ceiling, or 1 if it already
                // fits. With threshold -7 and ceiling -1, a level of 1.0 is driven to about 1.995
                // against 0.891, so it needs 0.447.
                const double need = level * drive > ceiling ? ceiling / (level * drive) : 1.0;
                needs[at] = need;
                double m;
                if (lookahead > 0) {
                    const double r = *std::min_element(needs.begin(), needs.end());
                    // The gain drops at once to the smallest need in the window and otherwise
                    // rises toward it without passing it. A frame's need stays in the window until
                    // that frame is heard, so every gain averaged for it is at or below that need,
                    // and so is the mean. The average turns the sudden drop into a ramp that is
                    // complete when the peak arrives.
                    gain = gain > r ? r : r * (1.0 - release) + gain * release;
                    averages[at] = gain;
                    m = std::min(std::accumulate(averages.begin(), averages.end(), 0.0) / places,
                                 1.0);
                } else {
                    // Without lookahead there is no time for a ramp, so the drop applies in full
                    // to the very frame that needs it.
                    gain = gain > need ? need : need * (1.0 - release) + gain * release;
                    m = gain;
                }
                // The meter is compared with the deepest gain in the run, taken before the drive
                // is multiplied in.
                smallest = std::min(smallest, m);
                delayL[at] = in.left[f];
                delayR[at] = in.right[f];
                const float dL = lookahead > 0 ? delayL[(at + 1) % places] : in.left[f];
                const float dR = lookahead > 0 ? delayR[(at + 1) % places] : in.right[f];
                const double g = drive * m;
                // The ramp reaches its target on the last frame of the run, so a run of one frame
                // jumps straight to it.
                const double wm = mix + (mixTarget - mix) * (i + 1) / n;
                for (const auto& [d, y] :
                     {std::pair{dL, part.left[i]}, std::pair{dR, part.right[i]}}) {
                    const double wet = std::clamp(g * d, -ceiling, ceiling);
                    const double want = d * (1.0 - wm) + wet * wm;
                    // The error is relative to the dry sample, with a floor of 0.001 so that
                    // silent or tiny samples, such as the delay's initial zeros, don't blow it up.
                    worstGain =
                        std::max(worstGain, std::fabs(y - want) / std::max(std::fabs(d), 1e-3f));
                    peak = std::max(peak, std::fabs(y));
                }
            }
            worstMeter = std::max(worstMeter,
                                  std::fabs(run.module().meter(0) + 20.0 * std::log10(smallest)));
            mix = mixTarget;
            start += n;
        }
        EXPECT_LE(worstGain, 2e-5) << c.name;
        EXPECT_LE(worstMeter, 5e-4) << c.name << ": the meter shows the reduction in dB";
        if (s["mix"] == 1.0f) {
            EXPECT_GT(peak, 0.97 * ceiling) << c.name << ": it limits";
        }
    }
}

TEST(Dynamics, LimiterDriveDoesNotShowOnTheMeter) {
    // 12 dB of drive into a ceiling that a quiet signal never reaches: no reduction.
    ModuleRunner run(kCompressor(), {{"mode", 1.0f}, {"ceiling", 0.0f}, {"threshold", -12.0f}});
    // The driven level is about 0.1 * 3.98 = 0.398, below the ceiling of 1, so the gain stays at
    // exactly 1 and the meter at exactly 0.
    const Result r = runWithSidechain(run, dc(0.1f, 64), nullptr);
    EXPECT_NEAR(r.out.left.back(), 0.1f * dbToAmp(12.0), 1e-5);
    EXPECT_EQ(r.meters.back(), 0.0f);
}

TEST(Dynamics, GateHoldsOpenForTheHoldTimeThenFallsToTheRange) {
    // Threshold -30 dB, 10 ms hold (480 samples), range -40 dB.
    const Settings base{{"mode", 2.0f},    {"threshold", -30.0f}, {"hold", 10.0f},
                        {"range", -40.0f}, {"attack", 0.05f},     {"release", 5.0f}};
    const int open = 2400;
    // Plays 2400 loud frames at -20 dB to open the gate, then 4800 at the given level, and returns
    // the gain per sample. Each call has its own module, so one run's gate state can't reach the
    // next. The division is sound because neither level is zero.
    auto run = [&](double quietDb) {
        ModuleRunner m(kCompressor(), base);
        StereoSignal in = dc(dbToAmp(-20.0), open + 4800);
        std::fill(in.left.begin() + open, in.left.end(), dbToAmp(quietDb));
        std::fill(in.right.begin() + open, in.right.end(), dbToAmp(quietDb));
        const StereoSignal out = m.process(in);
        std::vector<double> gain(out.left.size());
        for (size_t i = 0; i < gain.size(); ++i) gain[i] = out.left[i] / in.left[i];
        return gain;
    };

    // Below the hysteresis: open for the hold, then the release toward -40 dB.
    const std::vector<double> closing = run(-50.0);
    EXPECT_NEAR(closing[open - 1], 1.0, 1e-5);
    // The 480 held samples count from the last loud one, at open - 1, so the last of them is open
    // + 478 and the fall begins one sample later.
    EXPECT_NEAR(closing[open + 478], 1.0, 1e-5) << "the last held sample";
    // When the hold runs out the gain falls with the 5 ms release toward the range.
    const double release = std::exp(-1.0 / (0.005 * 48000.0));
    // A single release step on linear gain, not on dB: about 0.99584 + 0.00416 * 0.01 = 0.99588.
    EXPECT_NEAR(closing[open + 479], release + (1.0 - release) * dbToAmp(-40.0), 1e-5);
    EXPECT_NEAR(closing.back(), dbToAmp(-40.0), 1e-5);

    // 3 dB under the threshold, within the 4 dB hysteresis: an open gate stays open.
    const std::vector<double> hysteresis = run(-33.0);
    EXPECT_NEAR(hysteresis.back(), 1.0, 1e-5);
}

TEST(Dynamics, GateStartsClosedForQuietSignals) {
    ModuleRunner run(kCompressor(),
                     {{"mode", 2.0f}, {"threshold", -30.0f}, {"range", -20.0f}, {"release", 5.0f}});
    // Just above threshold - 4 but below the threshold: a closed gate does not open.
    const StereoSignal out = run.process(dc(dbToAmp(-32.0), 9600));
    EXPECT_NEAR(out.left.back() / dbToAmp(-32.0), dbToAmp(-20.0), 1e-5);
}

TEST(Dynamics, SidechainDrivesEveryModeButTheLimiter) {
    const StereoSignal quiet = dc(dbToAmp(-30.0), 4800);
    const StereoSignal loud = dc(1.0f, 4800);
    {
        ModuleRunner run(kCompressor(), {{"knee", 0.0f}, {"attack", 0.05f}, {"makeup", 6.0f}});
        // At -30 dB the signal alone lies under the default threshold and would not be reduced, so
        // the whole 13.5 dB comes from the sidechain. The meter leaves the makeup out.
        const Result r = runWithSidechain(run, quiet, &loud);
        // The sidechain at 0 dB asks for -13.5 dB; makeup adds 6 dB.
        EXPECT_NEAR(ampToDb(r.out.left.back()), -30.0 - 13.5 + 6.0, 1e-3);
        EXPECT_NEAR(r.meters.back(), 13.5, 1e-3);
    }
    {
        ModuleRunner run(kCompressor(), {{"mode", 2.0f}, {"threshold", -20.0f}, {"attack", 0.05f}});
        // The signal is 10 dB under the threshold and would leave the gate closed by itself.
        const Result r = runWithSidechain(run, quiet, &loud);
        EXPECT_NEAR(r.out.left.back(), quiet.left.back(), 1e-6) << "the sidechain opens the gate";
    }
    {
        ModuleRunner run(kCompressor(), {{"mode", 1.0f}, {"ceiling", -6.0f}, {"threshold", -6.0f}});
        // Had the limiter followed the sidechain, it would have shown 6 dB of reduction. Equality
        // is exact because the drive is 0 dB and the gain stays at 1.
        const Result r = runWithSidechain(run, quiet, &loud);
        EXPECT_EQ(r.out.left.back(), quiet.left.back()) << "the limiter listens to the signal";
        EXPECT_EQ(r.meters.back(), 0.0f);
    }
}

TEST(Dynamics, TransientShaperPunchesOnsetsAndBoostsNeverShowOnTheMeter) {
    StereoSignal in = dc(0.0f, 24000);
    std::fill(in.left.begin() + 4800, in.left.end(), 0.25f);
    std::fill(in.right.begin() + 4800, in.right.end(), 0.25f);
    for (float punch : {1.0f, -1.0f}) {
        ModuleRunner run(kCompressor(), {{"mode", 4.0f}, {"punch", punch}});
        const Result r = runWithSidechain(run, in, nullptr);
        // Starts at unity gain, so a shaper that does nothing fails both bounds. At the onset the
        // difference between the followers hits its 24 dB limit, and three quarters of that is 18
        // dB, a gain of about 7.9 or 0.13, well past the bounds of 2 and 0.5.
        double extreme = 1.0;
        for (int i = 4800; i < 4800 + 480; ++i) {
            const double g = r.out.left[i] / 0.25;
            extreme = punch > 0 ? std::max(extreme, g) : std::min(extreme, g);
        }
        // Taken over all runs, because the reduction lasts only around the onset and has faded by
        // the last run.
        const float maxMeter = *std::max_element(r.meters.begin(), r.meters.end());
        if (punch > 0) {
            EXPECT_GT(extreme, 2.0) << "the onset is boosted";
            EXPECT_EQ(maxMeter, 0.0f) << "a boost is not a reduction";
        } else {
            EXPECT_LT(extreme, 0.5) << "the onset is softened";
            EXPECT_GT(maxMeter, 6.0f);
        }
        EXPECT_NEAR(r.out.left.back() / 0.25, 1.0, 1e-3) << "the steady part is untouched";
    }
}

// The modes that convert levels to dB and back per sample, against the same
// computation with exact logarithms and powers in double precision, on noise
// with swells that cross the threshold both ways: the gains agree within 2e-5
// (relative), about 2e-4 dB.
TEST(Dynamics, LevelConversionsStayWithinTheirBoundOfTheExactComputation) {
    struct Case {
        const char* name;
        Settings settings;
    };
    const Case cases[] = {
        {"compressor, soft knee", {{"knee", 6.0f}}},
        {"compressor, hard knee, 20:1, fast",
         {{"knee", 0.0f}, {"ratio", 20.0f}, {"attack", 0.05f}}},
        {"expander", {{"mode", 3.0f}, {"threshold", -20.0f}, {"ratio", 3.0f}}},
        {"transient shaper", {{"mode", 4.0f}, {"punch", 0.8f}, {"sustain", -0.6f}}},
    };
    constexpr int kFrames = 48000;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    StereoSignal in = dc(0.0f, kFrames);
    for (int i = 0; i < kFrames; ++i) {
        const float swell = 0.02f + 0.9f * static_cast<float>(std::pow(std::sin(i * 3e-4), 2.0));
        in.left[i] = swell * uniform(random);
        in.right[i] = swell * uniform(random);
    }
    // Rounded through float to match the module. For 250 ms, 1 - k is only about 8.3e-5 while
    // floats just below 1 are about 6e-8 apart, so an unrounded coefficient could shift the time
    // constant by some 0.04%.
    auto coef = [](double ms) {
        return static_cast<double>(static_cast<float>(std::exp(-1.0 / (ms * 48.0))));
    };
    // The floor of 1e-9, or -180 dB, keeps a zero level from becoming minus infinity.
    auto db = [](double x) { return 20.0 * std::log10(std::max(x, 1e-9)); };
    for (const Case& c : cases) {
        Settings settings = {{"threshold", -18.0f}, {"ratio", 4.0f}, {"attack", 10.0f},
                             {"release", 120.0f},   {"knee", 6.0f},  {"mode", 0.0f},
                             {"range", -40.0f},     {"punch", 0.0f}, {"sustain", 0.0f}};
        for (const auto& [name, value] : c.settings) settings[name] = value;
        ModuleRunner run(kCompressor(), settings);
        const Result r = runWithSidechain(run, in, nullptr);
        const double thr = settings["threshold"], ratio = settings["ratio"],
                     knee = settings["knee"], range = settings["range"];
        const double attack = coef(settings["attack"]), release = coef(settings["release"]);
        const int mode = static_cast<int>(settings["mode"]);
        double reduction = 0.0, fast = 0.0, slow = 0.0, slowest = 0.0, worst = 0.0;
        for (int i = 0; i < kFrames; ++i) {
            const double level = std::max(std::fabs(in.left[i]), std::fabs(in.right[i]));
            double gainDb = 0.0;
            if (mode == 4) {
                // Moves the envelope toward the level by a one-pole step, choosing the coefficient
                // from the envelope's value before the step.
                auto follow = [level](double& env, double rising, double falling) {
                    env = (env - level) * (env < level ? rising : falling) + level;
                };
                // The first two followers differ only in how they rise, so a gap opens between
                // them on an onset. The first and third differ only in how they fall, so their gap
                // opens during a decay. Punch scales the one and sustain the other.
                follow(fast, coef(0.1), coef(20.0));
                follow(slow, coef(15.0), coef(20.0));
                follow(slowest, coef(0.1), coef(250.0));
                const double attackAmount = std::clamp(db(fast) - db(slow), 0.0, 24.0);
                const double sustainAmount = std::clamp(db(slowest) - db(fast), 0.0, 24.0);
                gainDb = std::clamp(
                    0.75 * (settings["punch"] * attackAmount + settings["sustain"] * sustainAmount),
                    -24.0, 18.0);
            } else {
                double target = 0.0;
                if (mode == 3) {
                    // At ratio 3, a level 10 dB under the threshold gets -20 dB. At 25 dB under it
                    // would get -50, which the range limits to -40.
                    const double below = thr - db(level);
                    target = below > 0.0 ? std::max(-(ratio - 1.0) * below, range) : 0.0;
                } else {
                    const double x = db(level) - thr, slope = 1.0 / ratio - 1.0;
                    // With a knee of 0 this test becomes x <= 0, and the check for a positive knee
                    // in the next branch keeps its formula from dividing by zero.
                    if (x <= -knee / 2.0)
                        target = 0.0;
                    else if (knee > 0.0 && x < knee / 2.0)
                        target = slope * (x + knee / 2.0) * (x + knee / 2.0) / (2.0 * knee);
                    else
                        target = slope * x;
                }
                // Reduction is negative dB, so a current value above the target means that more
                // reduction is wanted, which is the attack.
                const double k = reduction > target ? attack : release;
                reduction = k * reduction + (1.0 - k) * target;
                gainDb = reduction;
            }
            const double gain = std::pow(10.0, gainDb / 20.0);
            for (const auto& [x, y] :
                 {std::pair{in.left[i], r.out.left[i]}, std::pair{in.right[i], r.out.right[i]}})
                if (x != 0.0f) worst = std::max(worst, std::fabs(y / (gain * x) - 1.0));
        }
        EXPECT_LE(worst, 2e-5) << c.name;
    }
}

TEST(Dynamics, ZeroFramesWriteNothingZeroTheMeterAndCompleteTheRamps) {
    ModuleRunner run(kCompressor(), {{"knee", 0.0f}, {"attack", 0.05f}});
    Result r = runWithSidechain(run, dc(1.0f, 960), nullptr);
    ASSERT_GT(r.meters.back(), 13.0f);
    run.set("makeup", 12.0f);
    run.set("mix", 0.0f);
    float l = 5.0f, rr = 5.0f;
    const float* inPair[2] = {&l, &rr};
    float* outPair[2] = {&l, &rr};
    PortInputs ports;
    ports.ports[0] = inPair;
    ports.connected[0] = true;
    // Input and output share the same variables, and their value of 5 shows whether a call with no
    // frames writes anything. The makeup and mix changes are still pending at this point, and this
    // call has to finish both ramps.
    run.module().process(ports, outPair, 0);
    EXPECT_EQ(l, 5.0f);
    EXPECT_EQ(run.module().meter(0), 0.0f);
    EXPECT_EQ(run.module().meter(1), 0.0f);
    // Mix reached 0 at once: the next run is the dry input from its first frame.
    r = runWithSidechain(run, dc(1.0f, 32), nullptr);
    // With the ramp still pending, the first frame would be only 1/32 of the way to dry and would
    // still carry the compressed signal.
    EXPECT_EQ(r.out.left.front(), 1.0f);
}

TEST(Dynamics, MakeupAndMixChangesRampAcrossOneRun) {
    ModuleRunner run(kCompressor(), {{"ratio", 1.0f}});
    // Settles the module at unity makeup, so the ramp in the next run has a known start.
    run.process(dc(0.5f, 32));
    run.set("makeup", 20.0f * std::log10(3.0f));  // x3
    // The gain runs from 1 to 3 in 32 equal steps: the first output is 0.5 * 1.0625 = 0.53125 and
    // the last is 1.5.
    const StereoSignal out = run.process(dc(0.5f, 32));
    for (int k = 0; k < 32; ++k)
        EXPECT_NEAR(out.left[k], 0.5f * (1.0f + 2.0f * (k + 1) / 32.0f), 1e-5f) << k;
}

TEST(Dynamics, ResetReturnsFollowersAndDelayToRest) {
    ModuleRunner run(kCompressor(), {{"lookahead", 1.0f}, {"knee", 0.0f}});
    const StereoSignal in = noiseWithImpulses(2000, 3);
    const StereoSignal first = run.process(in);
    // Without a cleared delay line, the second pass would begin with the last 48 samples of the
    // first. Followers left at their old values would change the gains after that. Exact equality
    // also shows that the settings survive a reset.
    run.module().reset();
    EXPECT_EQ(run.process(in).left, first.left);
}

}  // namespace
}  // namespace orvane::modules
