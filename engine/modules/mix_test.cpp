/*
 * Checks the mix module's two blend laws, wet trim, clamping and ramps against values worked out
 * by hand. The table test sends its rows through runMix, which sets up a new module, processes one
 * run of constant inputs and returns a single left sample after checking that the run was flat and
 * the channels symmetric. The remaining tests cover a lone dry input and a change of setting
 * between construction and the first run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/modules/types.h"
#include "engine/testing/module_runner.h"

namespace orvane::modules {
namespace {

// The runner keeps a reference to the type: one that lives as long as the test.
const ModuleType& kMix() {
    static const ModuleType type = mixType();
    return type;
}

// Runs "mix" with settings on one 32-frame run of constant dry and wet inputs
// (left and right), the wet port optionally unconnected (silence).
struct MixCase {
    const char* name;
    // Raw setting, which may lie outside 0 to 1 to exercise the clamp.
    float mix;
    float law;  // 0 linear, 1 equal-power
    float wetGainDb;
    // Constant left input; the right channel gets its negation, and so does wet.
    float dry;
    float wet;
    float expected;
    // Zero demands exact equality with expected.
    float tolerance;
};

// Reports flatness and symmetry failures itself, so the caller only compares the returned level.
float runMix(const MixCase& c) {
    testing::ModuleRunner run(kMix(), {{"mix", c.mix}, {"law", c.law}, {"wetGain", c.wetGainDb}});
    std::vector<float> dryL(32, c.dry), dryR(32, -c.dry), wetL(32, c.wet), wetR(32, -c.wet);
    std::vector<float> outL(32), outR(32);
    const float* dryPair[2] = {dryL.data(), dryR.data()};
    const float* wetPair[2] = {wetL.data(), wetR.data()};
    float* outPair[2] = {outL.data(), outR.data()};
    PortInputs ports;
    ports.ports[0] = dryPair;
    ports.ports[1] = wetPair;
    ports.connected[0] = ports.connected[1] = true;
    run.module().process(ports, outPair, 32);
    EXPECT_EQ(outL[0], outL[31]) << c.name << ": settings received before the first run ramp";
    EXPECT_EQ(outR[0], -outL[0]) << c.name;
    return outL[0];
}

TEST(Mix, BlendTable) {
    // Not zero, because the float nearest to pi is slightly off: the result is about -4.4e-8. The
    // module forms the same angle at mix 1, so that row can ask for an exact match.
    const float dryAtMixOne = std::cos(3.14159265f * 0.5f);  // single-precision cos(pi/2)
    const MixCase cases[] = {
        {"linear half gives half of each", 0.5f, 0, 0, 1.0f, 0.0f, 0.5f, 1e-7f},
        {"linear half sums both halves", 0.5f, 0, 0, 1.0f, 1.0f, 1.0f, 1e-7f},
        {"equal-power half gives 0.7071 of dry", 0.5f, 1, 0, 1.0f, 0.0f, 0.70710678f, 1e-6f},
        {"equal-power half gives 0.7071 of wet", 0.5f, 1, 0, 0.0f, 1.0f, 0.70710678f, 1e-6f},
        {"equal-power mix 0 is exactly the dry", 0.0f, 1, 12, 0.3f, 0.9f, 0.3f, 0.0f},
        {"linear mix 0 is exactly the dry", 0.0f, 0, 12, 0.3f, 0.9f, 0.3f, 0.0f},
        {"equal-power mix 1 is wet times wetGain", 1.0f, 1, 6, 0.0f, 0.5f, 0.5f * 1.9952623f,
         1e-6f},
        {"equal-power mix 1 leaves a trace of dry below 1e-7", 1.0f, 1, 0, 1.0f, 0.0f, dryAtMixOne,
         0.0f},
        {"wetGain scales only the wet branch", 0.5f, 0, -6, 1.0f, 1.0f, 0.5f + 0.5f * 0.5011872f,
         1e-6f},
        {"mix above its range clamps to 1", 3.0f, 0, 0, 1.0f, 0.25f, 0.25f, 0.0f},
    };
    EXPECT_LT(std::fabs(dryAtMixOne), 1e-7f);
    for (const MixCase& c : cases) EXPECT_NEAR(runMix(c), c.expected, c.tolerance) << c.name;
}

TEST(Mix, OnlyDryConnectedOutputsDryTimesDryGain) {
    // An unconnected port arrives as the graph's shared silence.
    testing::ModuleRunner run(kMix(), {{"mix", 0.25f}});
    // Linear law at mix 0.25 leaves a dry gain of 0.75, so 0.8 becomes 0.6.
    const std::vector<float> out = run.processMono(std::vector<float>(64, 0.8f));
    for (float v : out) EXPECT_NEAR(v, 0.8f * 0.75f, 1e-7f);
}

TEST(Mix, ChangeOfMixRampsBothGainsAcrossTheNextRun) {
    testing::ModuleRunner run(kMix(), {{"mix", 0.0f}});
    run.set("mix", 1.0f);
    std::vector<float> dry(32, 1.0f), wet(32, 2.0f), outL(32), outR(32);
    const float* dryPair[2] = {dry.data(), dry.data()};
    const float* wetPair[2] = {wet.data(), wet.data()};
    float* outPair[2] = {outL.data(), outR.data()};
    // The connected flags stay untouched because Mix looks only at the port pointers.
    PortInputs ports;
    ports.ports[0] = dryPair;
    ports.ports[1] = wetPair;
    run.module().process(ports, outPair, 32);
    // Frame k: dry gain 1 - (k+1)/32, wet gain (k+1)/32.
    for (int k = 0; k < 32; ++k) EXPECT_NEAR(outL[k], 1.0f + (k + 1) / 32.0f, 1e-5f) << k;
}

}  // namespace
}  // namespace orvane::modules
