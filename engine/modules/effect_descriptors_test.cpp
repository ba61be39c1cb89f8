// The setting tables of gain, mix, width, compressor and delay are part of the
// project format: names, ranges, defaults, choices, units and fixed flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/modules/types.h"

namespace orvane::modules {
namespace {

// One expected row of a setting table. The two defaults let plain continuous settings omit choices
// and the flag; a fixed setting without choices, such as lookahead, passes an empty list to reach
// the last field.
struct Expected {
    std::string name;
    std::string unit;
    float min;
    float max;
    float defaultValue;
    std::vector<std::string> choices = {};
    bool fixed = false;
};

// The factory is held as a function pointer, so the loop builds each descriptor itself and
// compares it with the literal values beside it.
struct TypeCase {
    ModuleType (*build)();
    std::string name;
    std::string description;
    std::vector<std::string> inputs;
    std::vector<std::string> meters;
    std::vector<Expected> params;
};

// A name's position is the value stored for the setting. Eight note lengths come as triplet, plain
// and dotted, which gives indexes 0 to 23: 1/4 is 4 * 3 + 1 = 13, and the default 10 is 1/8.
// Inserting a name would shift the meaning of the later values.
std::vector<std::string> delayDivisionNames() {
    return {"1/64T", "1/64", "1/64D", "1/32T", "1/32", "1/32D", "1/16T", "1/16",
            "1/16D", "1/8T", "1/8",   "1/8D",  "1/4T", "1/4",   "1/4D",  "1/2T",
            "1/2",   "1/2D", "1/1T",  "1/1",   "1/1D", "2/1T",  "2/1",   "2/1D"};
}

TEST(EffectDescriptors, SettingTablesAreTheProjectFormat) {
    // Index 0 is off and 1 is on, matching the 0 to 1 range of the switches that use it.
    const std::vector<std::string> offOn{"off", "on"};
    const TypeCase cases[] = {
        {gainType,
         "gain",
         "Volume in dB with optional polarity inversion",
         {"in"},
         {},
         {{"gain", "dB", -60, 24, 0}, {"invert", "", 0, 1, 0, offOn}}},
        {mixType,
         "mix",
         "Dry/wet blend of two latency-aligned signals",
         {"dry", "wet"},
         {},
         {{"mix", "", 0, 1, 0.5f},
          {"law", "", 0, 1, 0, {"linear", "equal-power"}},
          {"wetGain", "dB", -24, 24, 0}}},
        {widthType,
         "width",
         "Mid/side stereo width: 0 mono, 1 unchanged, 2 extra wide; lows stay centred and the "
         "level is kept in check",
         {"in"},
         {},
         {{"width", "", 0, 2, 1},
          {"bassMono", "Hz", 0, 400, 120},
          {"autoGain", "", 0, 1, 1, offOn}}},
        {compressorType,
         "compressor",
         "Dynamics: compressor, limiter, gate, expander or transient shaper, with sidechain input",
         {"in", "sc"},
         {"gr"},
         {{"threshold", "dB", -60, 0, -18},
          {"ratio", "", 1, 20, 4},
          {"attack", "ms", 0.05f, 200, 10},
          {"release", "ms", 5, 2000, 120},
          {"knee", "dB", 0, 24, 6},
          {"makeup", "dB", -12, 24, 0},
          {"mix", "", 0, 1, 1},
          {"mode", "", 0, 4, 0, {"compressor", "limiter", "gate", "expander", "transient"}},
          {"ceiling", "dB", -24, 0, -0.3f},
          {"range", "dB", -80, 0, -40},
          {"hold", "ms", 0, 500, 20},
          {"punch", "", -1, 1, 0},
          {"sustain", "", -1, 1, 0},
          {"lookahead", "ms", 0, 10, 0, {}, true}}},
        {delayType,
         "delay",
         "Echo with feedback, tone and ping-pong; free time or synced to the host tempo",
         {"in"},
         {},
         {{"time", "ms", 1, 2000, 350},
          {"feedback", "", 0, 0.95f, 0.35f},
          {"tone", "Hz", 200, 20000, 9000},
          {"mode", "", 0, 1, 0, {"stereo", "pingpong"}},
          {"mix", "", 0, 1, 0.3f},
          {"sync", "", 0, 1, 0, offOn},
          {"division", "", 0, 23, 10, delayDivisionNames()}}},
    };
    // Settings are matched by position as well as by name, so reordering a table fails just as
    // renaming an entry does.
    for (const TypeCase& c : cases) {
        const ModuleType t = c.build();
        EXPECT_EQ(t.name, c.name);
        EXPECT_EQ(t.description, c.description) << c.name;
        EXPECT_EQ(t.inputs, c.inputs) << c.name;
        EXPECT_TRUE(t.outputs.empty()) << c.name;
        EXPECT_EQ(t.meters, c.meters) << c.name;
        EXPECT_FALSE(t.instrument) << c.name;
        EXPECT_FALSE(t.modulator) << c.name;
        // Must hold before the next line calls it. A failed ASSERT ends the whole test, so the
        // types after this one are then not compared.
        ASSERT_TRUE(t.create) << c.name;
        EXPECT_NE(t.create(), nullptr) << c.name;
        // The loop below indexes the real table by the expected count, so the sizes have to agree
        // first.
        ASSERT_EQ(t.params.size(), c.params.size()) << c.name;
        for (size_t i = 0; i < c.params.size(); ++i) {
            const ParamDesc& p = t.params[i];
            const Expected& e = c.params[i];
            // Labels a failure with type and setting, for example "delay.feedback", since the line
            // number is the same for them all.
            const std::string where = c.name + "." + e.name;
            EXPECT_EQ(p.name, e.name) << where;
            EXPECT_EQ(p.unit, e.unit) << where;
            // Exact float comparison works here because limits and defaults are plain constants,
            // not computed results.
            EXPECT_EQ(p.min, e.min) << where;
            EXPECT_EQ(p.max, e.max) << where;
            EXPECT_EQ(p.defaultValue, e.defaultValue) << where;
            EXPECT_EQ(p.choices, e.choices) << where;
            EXPECT_EQ(p.fixed, e.fixed) << where;
        }
    }
}

}  // namespace
}  // namespace orvane::modules
