/*
 * Checks the gain module's ramps, exact scaling and handling of non-finite settings by feeding
 * known samples and comparing the outputs. Settings go in through ModuleRunner, at construction or
 * later by set; samples then pass through the runner, or straight into process with hand-built
 * ports where buffer layout or a zero frame count matters. Order decides the result: a setting
 * given at construction holds from the first frame, while one given by set is spread over the next
 * run, which ends on the target.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/modules/types.h"
#include "engine/testing/module_runner.h"

namespace orvane::modules {
namespace {

// The runner keeps a reference to the type: one that lives as long as the test.
const ModuleType& kGain() {
    static const ModuleType type = gainType();
    return type;
}

using testing::ModuleRunner;
using testing::StereoSignal;

StereoSignal constant(float left, float right, int frames) {
    return {std::vector<float>(frames, left), std::vector<float>(frames, right)};
}

// Opposite signs on left and right would also expose swapped channels. A ramp from zero would show
// in frame 0, which must already carry the full gain.
TEST(Gain, FirstValueAppliesAtOnceWithoutRampFromZero) {
    ModuleRunner run(kGain(), {{"gain", -6.0f}});
    const StereoSignal out = run.process(constant(1.0f, -1.0f, 32));
    const float g = 0.5011872f;  // 10^(-6/20)
    EXPECT_NEAR(out.left.front(), g, 1e-6f);
    EXPECT_NEAR(out.right.front(), -g, 1e-6f);
    EXPECT_NEAR(out.left.back(), g, 1e-6f);
}

TEST(Gain, StepFrom0To60DbRampsStraightAcrossTheNextRun) {
    ModuleRunner run(kGain());
    StereoSignal first = run.process(constant(1.0f, 1.0f, 32));
    for (float v : first.left) EXPECT_EQ(v, 1.0f);
    run.set("gain", -60.0f);
    const StereoSignal second = run.process(constant(1.0f, 1.0f, 32));
    // The ramp adds its step before multiplying, so frame 0 is already one step down and frame 31
    // lands on the target instead of one step short.
    EXPECT_NEAR(second.left[0], 1.0f - 0.999f / 32.0f, 1e-6f);  // 0.968781
    EXPECT_NEAR(second.left[0], 0.968781f, 1e-6f);
    EXPECT_NEAR(second.left[31], 0.001f, 1e-6f);
    for (int i = 1; i < 32; ++i) {
        EXPECT_NEAR(second.left[i] - second.left[i - 1], -0.999f / 32.0f, 1e-5f) << i;
        EXPECT_EQ(second.left[i], second.right[i]) << i;
    }
    // The ramp has arrived: the third run stays at the target.
    const StereoSignal third = run.process(constant(1.0f, 1.0f, 32));
    for (float v : third.left) EXPECT_NEAR(v, 0.001f, 1e-6f);
}

// The bottom of the range is an ordinary level, not a mute: 10^(-60/20) = 0.001, and 0.5 * 0.001 =
// 0.0005.
TEST(Gain, Minus60DbStillPassesTheSignalAtOneThousandth) {
    ModuleRunner run(kGain(), {{"gain", -60.0f}});
    EXPECT_NEAR(run.process(constant(0.5f, 0.5f, 32)).left[5], 0.0005f, 1e-8f);
}

// Exact comparison works because 0 dB must convert to exactly 1, and multiplying by -1 changes
// only the sign. The 0.0 sample passes since 0.0 and -0.0 compare equal.
TEST(Gain, InvertAt0DbGivesExactlyTheNegatedInput) {
    ModuleRunner run(kGain(), {{"invert", 1.0f}});
    const StereoSignal in{{0.25f, -1.0f, 3.0e-7f, 0.7f}, {1.0f, 0.0f, -0.5f, 0.123456f}};
    const StereoSignal out = run.process(in);
    for (size_t i = 0; i < in.left.size(); ++i) {
        EXPECT_EQ(out.left[i], -in.left[i]);
        EXPECT_EQ(out.right[i], -in.right[i]);
    }
}

TEST(Gain, ZeroFrameRunWritesNothingButCompletesTheRamp) {
    ModuleRunner run(kGain());
    run.set("gain", -60.0f);
    float l = 7.0f, r = 7.0f;
    float* outPair[2] = {&l, &r};
    const float* inPair[2] = {&l, &r};
    PortInputs ports;
    ports.ports[0] = inPair;
    ports.connected[0] = true;
    run.module().process(ports, outPair, 0);
    EXPECT_EQ(l, 7.0f);
    // The target was reached in the empty run: the next run is flat.
    const StereoSignal out = run.process(constant(1.0f, 1.0f, 32));
    // A ramp still pending would give 0.968781 here.
    EXPECT_NEAR(out.left[0], 0.001f, 1e-6f);
}

// Steady gain on runs of every length from 0 to 9 frames, out of place and in place
// (output buffers that are the input buffers, or each other's): every sample is the
// input times the gain, rounded once.
TEST(Gain, SteadyRunsOfAnyLengthScaleEachSampleExactlyAlsoInPlace) {
    const float g = 0.5011872f;  // -6 dB as the module converts it
    ModuleRunner probe(kGain(), {{"gain", -6.0f}});
    // One frame of 1.0 reads back the module's own float gain, which may differ from the literal
    // in the last bits; the exact checks below need this value.
    const float exact = probe.process(constant(1.0f, 1.0f, 1)).left[0];
    ASSERT_NEAR(exact, g, 1e-6f);
    // Crossed sends left output into the right input buffer and the reverse, so it fails if one
    // channel is written before both are read.
    enum class Layout { Apart, InPlace, Crossed };
    for (Layout layout : {Layout::Apart, Layout::InPlace, Layout::Crossed}) {
        // Lengths 0 to 3 use only the single-frame loop, 4 and 8 only groups of four, and the rest
        // both: 9 = 4 + 4 + 1.
        for (int frames = 0; frames <= 9; ++frames) {
            ModuleRunner run(kGain(), {{"gain", -6.0f}});
            std::vector<float> l(frames), r(frames);
            for (int i = 0; i < frames; ++i) {
                l[i] = 0.1f * static_cast<float>(i + 1);
                r[i] = -0.37f * static_cast<float>(i + 2);
            }
            // Copies, because the in-place and crossed layouts overwrite l and r.
            const std::vector<float> inL = l, inR = r;
            std::vector<float> outL(frames), outR(frames);
            const float* inPair[2] = {l.data(), r.data()};
            float* outPair[2] = {outL.data(), outR.data()};
            if (layout == Layout::InPlace) outPair[0] = l.data(), outPair[1] = r.data();
            if (layout == Layout::Crossed) outPair[0] = r.data(), outPair[1] = l.data();
            PortInputs ports;
            ports.ports[0] = inPair;
            ports.connected[0] = true;
            run.module().process(ports, outPair, frames);
            for (int i = 0; i < frames; ++i) {
                EXPECT_EQ(outPair[0][i], inL[i] * exact) << frames << " frames, sample " << i;
                EXPECT_EQ(outPair[1][i], inR[i] * exact) << frames << " frames, sample " << i;
            }
        }
    }
}

TEST(Gain, NonFiniteSettingIsIgnored) {
    ModuleRunner run(kGain(), {{"gain", -6.0f}});
    run.set("gain", std::numeric_limits<float>::quiet_NaN());
    run.set("gain", std::numeric_limits<float>::infinity());
    // The last frame is checked because a ramp towards a wrongly accepted value would have arrived
    // there.
    EXPECT_NEAR(run.process(constant(1.0f, 1.0f, 32)).left[31], 0.5011872f, 1e-6f);
}

}  // namespace
}  // namespace orvane::modules
