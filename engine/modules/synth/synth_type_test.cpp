// The "synth" module type and the module its factory makes.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/module.h"
#include "engine/modules/synth/oscillators.h"
#include "engine/modules/synth/synth_module.h"
#include "engine/modules/types.h"

namespace orvane::modules::synth {
namespace {

using Synth = SynthModule<Oscillators>;

// Reduces a parameter table to its names in table order, so one vector comparison checks count,
// order and spelling together.
std::vector<std::string> namesOf(const std::vector<ParamDesc>& params) {
    std::vector<std::string> names;
    for (const ParamDesc& p : params) names.push_back(p.name);
    return names;
}

TEST(SynthType, IsAnInstrumentWithoutInputsOrMeters) {
    const ModuleType t = synthType();
    EXPECT_EQ(t.name, "synth");
    EXPECT_EQ(t.description,
              "Synth: up to six oscillators, each analog, wavetable, FM or sample, two filters, "
              "envelopes, LFOs, a modulation matrix");
    EXPECT_TRUE(t.inputs.empty());
    EXPECT_TRUE(t.outputs.empty());  // one stereo output
    EXPECT_TRUE(t.instrument);
    EXPECT_FALSE(t.modulator);
    EXPECT_TRUE(t.meters.empty());
    EXPECT_EQ(namesOf(t.params), namesOf(Synth::built().params));
    ASSERT_TRUE(t.create);
    // The temporary that create() returns lives until the end of this full expression, so the cast
    // pointer is compared while its module still exists.
    EXPECT_NE(dynamic_cast<Synth*>(t.create().get()), nullptr);
}

TEST(SynthType, IsTheSameOnEveryCallAndInTheRegistry) {
    // built() hands back the same object on both calls, hence the address comparison; synthType()
    // returns by value, so its two results are compared field by field.
    EXPECT_EQ(&Synth::built(), &Synth::built());
    const ModuleType a = synthType();
    const ModuleType b = synthType();
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.description, b.description);
    EXPECT_EQ(namesOf(a.params), namesOf(b.params));
    for (size_t i = 0; i < a.params.size(); ++i) {
        EXPECT_EQ(a.params[i].defaultValue, b.params[i].defaultValue);
        EXPECT_EQ(a.params[i].choices, b.params[i].choices);
    }
    const ModuleType* registered = findModuleType("synth");
    ASSERT_NE(registered, nullptr);
    // Comparing addresses shows that the lookup returns the registry's own entry, at position 9,
    // and not a copy.
    EXPECT_EQ(registered, &moduleTypes()[9]);
    EXPECT_TRUE(registered->instrument);
    // With 313 parameters the valid indices run from 0 to 312, the bounds the tests below rely on.
    EXPECT_EQ(registered->params.size(), 313u);
}

class SynthModuleTest : public ::testing::Test {
protected:
    // Must stay declared before the reference below: members initialise in declaration order, and
    // the reference is bound to the object owned here.
    std::unique_ptr<Module> module = synthType().create();
    // A cast to a reference throws on a wrong type, so a factory making another module fails the
    // test at construction.
    Synth& synth = dynamic_cast<Synth&>(*module);
};

TEST_F(SynthModuleTest, StartsFromTheDefaultsAndStoresSettingsByIndex) {
    const auto& params = Synth::built().params;
    for (size_t i = 0; i < params.size(); ++i)
        ASSERT_EQ(synth.value(static_cast<int>(i)), params[i].defaultValue) << params[i].name;
    synth.setParam(0, 2.0f);
    synth.setParam(312, 5.0f);
    synth.setParam(10, 7.5f);  // stored as given, even beyond the range
    EXPECT_EQ(synth.value(0), 2.0f);
    EXPECT_EQ(synth.value(312), 5.0f);
    EXPECT_EQ(synth.value(10), 7.5f);
}

TEST_F(SynthModuleTest, IgnoresSettingsOutsideTheTable) {
    std::vector<float> before;
    for (int i = 0; i < 313; ++i) before.push_back(synth.value(i));
    // The nearest indices outside the table, one below the first and one past the last.
    synth.setParam(-1, 1.0f);
    synth.setParam(313, 1.0f);
    for (int i = 0; i < 313; ++i) ASSERT_EQ(synth.value(i), before[static_cast<size_t>(i)]) << i;
}

TEST_F(SynthModuleTest, ProcessWritesItsFramesOnly) {
    module->prepare(48000.0, 32);
    // Buffers are 8 samples longer than the block and filled with 1, so both a missed write inside
    // the 32 frames and a stray write after them show up.
    std::vector<float> left(40, 1.0f), right(40, 1.0f);
    float* out[2] = {left.data(), right.data()};
    module->process(PortInputs{}, out, 32);
    for (int n = 0; n < 40; ++n) {
        EXPECT_EQ(left[static_cast<size_t>(n)], n < 32 ? 0.0f : 1.0f) << n;
        EXPECT_EQ(right[static_cast<size_t>(n)], n < 32 ? 0.0f : 1.0f) << n;
    }
    // A block of zero frames must leave the guard sample at 32 alone.
    module->process(PortInputs{}, out, 0);
    EXPECT_EQ(left[32], 1.0f);
}

}  // namespace
}  // namespace orvane::modules::synth
