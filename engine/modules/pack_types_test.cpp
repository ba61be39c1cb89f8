// The five pack-provided descriptors, and their nodes without and with a pack.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/modules/note_values.h"
#include "engine/modules/types.h"
#include "engine/packs/packs.h"
#include "engine/project/project.h"
#include "engine/testing/module_runner.h"
#include "engine/testing/signal.h"

namespace orvane::modules {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The result points into `t`, so the caller has to keep the type in a variable while using it; a
// temporary would be gone after the call. Returns null when no setting has the name.
const ParamDesc* findParam(const ModuleType& t, const std::string& name) {
    for (const ParamDesc& p : t.params)
        if (p.name == name) return &p;
    return nullptr;
}

TEST(PackTypes, DescriptorsHaveTheirPortsSettingsAndMeters) {
    struct Case {
        ModuleType type;
        size_t settings;
        std::vector<std::string> outputs;
        std::vector<std::string> meters;
        std::vector<std::string> fixed;
    };
    // Empty outputs mean that the type names none of its own; of these five, split alone does.
    const Case cases[] = {
        {chorusType(), 16, {}, {}, {}},
        {pitchType(), 7, {}, {}, {"mode"}},
        {splitType(), 3, {"low", "mid", "high"}, {}, {}},
        {ampType(), 11, {}, {}, {"source", "cab", "quality"}},
        {dspType(), 17, {}, {"m1", "m2", "m3", "m4"}, {"quality"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.name);
        EXPECT_EQ(c.type.params.size(), c.settings);
        EXPECT_EQ(c.type.inputs, std::vector<std::string>{"in"});
        EXPECT_EQ(c.type.outputs, c.outputs);
        EXPECT_EQ(c.type.meters, c.meters);
        EXPECT_FALSE(c.type.instrument);
        EXPECT_FALSE(c.type.modulator);
        EXPECT_FALSE(c.type.description.empty());
        // Collected in the order of the settings and compared as a list, so for amp the order
        // "source", "cab", "quality" matters too.
        std::vector<std::string> fixed;
        for (const ParamDesc& p : c.type.params) {
            if (p.fixed) fixed.push_back(p.name);
            EXPECT_LE(p.min, p.defaultValue) << p.name;
            EXPECT_LE(p.defaultValue, p.max) << p.name;
            if (!p.choices.empty()) {
                // A choice is an index, so its maximum has to be the last one: 2 choices give 1,
                // the 7 chorus modes give 6.
                EXPECT_EQ(p.max, float(p.choices.size() - 1)) << p.name;
            }
        }
        EXPECT_EQ(fixed, c.fixed);
    }
}

TEST(PackTypes, ChorusDivisionOffersTheNoteValues) {
    const ModuleType chorus = chorusType();
    const ParamDesc* division = findParam(chorus, "division");
    // Ends the test before the null pointer would be used below.
    ASSERT_NE(division, nullptr);
    EXPECT_EQ(division->choices, noteValueNames());
    EXPECT_EQ(division->max, 26.0f);
    EXPECT_EQ(division->choices[26], "8/1D");
    // Goes from the default to the name it selects: 10 is "1/4".
    EXPECT_EQ(division->choices[size_t(division->defaultValue)], "1/4");
    const ParamDesc* mode = findParam(chorus, "mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_THAT(mode->choices,
                ElementsAre("chorus", "flanger", "phaser", "tremolo", "autopan", "wah", "autowah"));
}

TEST(PackTypes, SettingsKeepTheirIndexUnitsAndRanges) {
    struct Case {
        ModuleType type;
        size_t index;
        const char* name;
        const char* unit;
        float min, max, defaultValue;
    };
    // The cases pin positions as well as ranges, often the last index of a type, so a setting
    // inserted or removed before it shows up here.
    const Case cases[] = {
        {chorusType(), 3, "feedback", "", -0.95f, 0.95f, 0.0f},
        {chorusType(), 12, "center", "Hz", 50.0f, 10000.0f, 800.0f},
        {chorusType(), 15, "resonance", "", 0.5f, 15.0f, 5.0f},
        {pitchType(), 1, "semitones", "st", -24.0f, 24.0f, 12.0f},
        {pitchType(), 2, "cents", "ct", -100.0f, 100.0f, 0.0f},
        {pitchType(), 6, "grain", "ms", 10.0f, 150.0f, 50.0f},
        {splitType(), 1, "high", "Hz", 200.0f, 16000.0f, 2500.0f},
        {ampType(), 7, "master", "dB", -36.0f, 12.0f, 0.0f},
        {ampType(), 8, "cab", "", 0.0f, 5.0f, 3.0f},
        {ampType(), 10, "quality", "", 0.0f, 2.0f, 1.0f},
        {dspType(), 0, "s1", "", -1000000.0f, 1000000.0f, 0.0f},
        {dspType(), 15, "s16", "", -1000000.0f, 1000000.0f, 0.0f},
        {dspType(), 16, "quality", "", 0.0f, 2.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.name + "." + c.name);
        // Stops on a list that became too short, before the index below reads past its end.
        ASSERT_LT(c.index, c.type.params.size());
        const ParamDesc& p = c.type.params[c.index];
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.unit, c.unit);
        EXPECT_EQ(p.min, c.min);
        EXPECT_EQ(p.max, c.max);
        EXPECT_EQ(p.defaultValue, c.defaultValue);
    }
}

// A project from its "graph" and "parameters" members.
Project project(const Json& graph, const Json& parameters = Json::array(),
                const Json& modulations = Json::array()) {
    // The two trailing arguments are arrays that may stay empty, which gives a project without
    // bindings or routes.
    Json root = {
        {"orvane", 0},
        {"product",
         {{"id", "com.orvane.tests.packs"}, {"name", "Packs"}, {"vendor", "Orvane Tests"}}},
        {"graph", graph},
        {"parameters", parameters},
        {"modulations", modulations}};
    return Project::fromJson(root, "");
}

// Runs `frames` of a 440 Hz sine (left) and its negation (right) through the engine.
testing::StereoSignal runEngine(Engine& engine, int frames) {
    testing::StereoSignal in{testing::sine(440, 48000, frames, 0.5), {}};
    // The right channel is the negated left, so swapped, mixed or duplicated channels give wrong
    // samples.
    for (float v : in.left) in.right.push_back(-v);
    testing::StereoSignal out{std::vector<float>(frames), std::vector<float>(frames)};
    const float* inPtrs[2] = {in.left.data(), in.right.data()};
    float* outPtrs[2] = {out.left.data(), out.right.data()};
    // All frames go through in one call, with the last two pointer and count pairs left empty.
    engine.process(inPtrs, 2, outPtrs, 2, frames, nullptr, 0, nullptr, 0);
    return out;
}

// Loaded packs are shared by the whole process, not held by an Engine, so a pack loaded in one
// test is still there in the next.
bool packsLoaded() { return !loadedPacks().empty(); }

TEST(PackTypesWithoutPacks, ChorusPitchAmpAndDspNodesPassAudioUnchanged) {
    // With a pack loaded the nodes may no longer be placeholders, and the comparison with the
    // input would mean nothing.
    if (packsLoaded()) GTEST_SKIP() << "an earlier case of this process loaded a pack";
    for (const char* type : {"chorus", "pitch", "amp", "dsp"}) {
        SCOPED_TRACE(type);
        // A new engine for each type, so no state carries over from the one before.
        Engine engine;
        engine.load(project({{"nodes",
                              {{{"id", "in"}, {"type", "input"}},
                               {{"id", "fx"}, {"type", type}},
                               {{"id", "out"}, {"type", "output"}}}},
                             {"connections", {"in -> fx", "fx -> out"}}}));
        engine.prepare(48000);
        const auto out = runEngine(engine, 200);
        const auto expected = testing::sine(440, 48000, 200, 0.5);
        for (int i = 0; i < 200; ++i) {
            // Compared exactly: a node that passes its input through must not change a single bit,
            // so no tolerance is needed.
            ASSERT_EQ(out.left[i], expected[i]) << i;
            ASSERT_EQ(out.right[i], -expected[i]) << i;
        }
    }
}

TEST(PackTypesWithoutPacks, SplitSendsTheInputToLowAndSilenceToMidAndHigh) {
    if (packsLoaded()) GTEST_SKIP() << "an earlier case of this process loaded a pack";
    // One output is wired at a time, so what reaches "out" comes from that port alone.
    for (const char* port : {"low", "mid", "high"}) {
        SCOPED_TRACE(port);
        Engine engine;
        engine.load(
            project({{"nodes",
                      {{{"id", "in"}, {"type", "input"}},
                       {{"id", "bands"}, {"type", "split"}},
                       {{"id", "out"}, {"type", "output"}}}},
                     {"connections", {"in -> bands", std::string("bands.") + port + " -> out"}}}));
        engine.prepare(48000);
        const auto out = runEngine(engine, 64);
        const bool low = std::string(port) == "low";
        const auto input = testing::sine(440, 48000, 64, 0.5);
        // Without a pack the whole input leaves through "low". Added together, the three ports
        // still give the input, as 1 + 0 + 0.
        for (int i = 0; i < 64; ++i) ASSERT_EQ(out.left[i], low ? input[i] : 0.0f) << i;
    }
}

TEST(PackTypesWithoutPacks, DspMetersExistAndReadZero) {
    Engine engine;
    engine.load(project({{"nodes",
                          {{{"id", "in"}, {"type", "input"}},
                           {{"id", "code"}, {"type", "dsp"}},
                           {{"id", "out"}, {"type", "output"}}}},
                         {"connections", {"in -> code", "code -> out"}}}));
    engine.prepare(48000);
    // The output is not used; the call is there so that the meters are read after the node has
    // processed audio.
    runEngine(engine, 64);
    for (const char* meter : {"code.m1", "code.m2", "code.m3", "code.m4"}) {
        const int slot = engine.meterSlot(meter);
        // The slots must exist whether or not a pack is loaded, since the descriptor lists the
        // meters.
        ASSERT_GE(slot, 0) << meter;
        // The value is checked without packs alone, as a real module could write something else to
        // its meters.
        if (!packsLoaded()) {
            EXPECT_EQ(engine.readMeter(slot), 0.0f) << meter;
        }
    }
}

TEST(PackTypes, FixedSettingsRefuseBindingsRoutesAndDirectChanges) {
    struct Case {
        const char* type;
        const char* setting;
    };
    const Case cases[] = {{"pitch", "mode"},
                          {"amp", "source"},
                          {"amp", "cab"},
                          {"amp", "quality"},
                          {"dsp", "quality"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.setting);
        // One graph serves all three attempts: it already sets the fixed setting through "params"
        // and holds an "lfo" node for the route to start from.
        const Json graph = {{"nodes",
                             {{{"id", "in"}, {"type", "input"}},
                              {{"id", "fx"}, {"type", c.type}, {"params", {{c.setting, 1}}}},
                              {{"id", "lfo"}, {"type", "modulator"}},
                              {{"id", "out"}, {"type", "output"}}}},
                            {"connections", {"in -> fx", "fx -> out"}}};
        // A plugin parameter "p" that targets the fixed setting.
        const Json bound = {{{"id", "p"}, {"targets", {{{"node", "fx"}, {"param", c.setting}}}}}};
        // A modulation from the "lfo" node to the same setting.
        const Json routed = {{{"source", "lfo"}, {"target", std::string("fx.") + c.setting}}};
        Engine engine;
        try {
            engine.load(project(graph, bound));
            // Reached when load() does not throw, which would mean that the binding was accepted.
            ADD_FAILURE() << "a binding of a fixed setting compiled";
        } catch (const ProjectError& e) {
            // The text starts with the JSON path of the offending entry, so both the path and the
            // wording are part of what is checked.
            EXPECT_EQ(std::string(e.what()),
                      std::string("$.parameters[0].targets[0].param: '") + c.setting +
                          "' is fixed when the plugin loads and cannot be automated");
        }
        // A second attempt on the same engine: the failed load before it must not get in the way.
        try {
            engine.load(project(graph, Json::array(), routed));
            ADD_FAILURE() << "a route to a fixed setting compiled";
        } catch (const ProjectError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("$.modulations[0].target: '") + c.setting +
                          "' is fixed when the plugin loads and cannot move");
        }
        // The graph that was part of both refused projects loads by itself, which shows that the
        // binding and the route were the cause.
        engine.load(project(graph));  // as a node's "params" it is accepted
        // Even with the node loaded, a direct change is refused and reported as false, without an
        // exception.
        EXPECT_FALSE(engine.setNodeParam("fx", c.setting, 0));
    }
}

// Loads a pack that provides "chorus" (and no service): keep this case after
// those that need no pack.
TEST(PackTypesWithPack, NodesCompiledAfterLoadingUseThePacksModule) {
    // The same project is loaded twice below, so a difference in the output can come from the pack
    // alone.
    const Project chorus = project({{"nodes",
                                     {{{"id", "in"}, {"type", "input"}},
                                      {{"id", "fx"}, {"type", "chorus"}},
                                      {{"id", "out"}, {"type", "output"}}}},
                                    {"connections", {"in -> fx", "fx -> out"}}});
    const auto input = testing::sine(440, 48000, 64, 0.5);
    Engine engine;
    engine.load(chorus);
    engine.prepare(48000);
    // Skipped when a pack is already loaded, because the node may then have a real module from the
    // start.
    if (!packsLoaded()) {
        EXPECT_EQ(runEngine(engine, 64).left[7], input[7]) << "placeholder";
    }

    // loadPack() returns an error text, and an empty one means success. Without the pack the rest
    // has no meaning, hence ASSERT.
    ASSERT_EQ(loadPack(ORVANE_TEST_PACK_CHORUS_MARKER), "");
    // A node gets its module when the project is loaded, so loading a pack does not touch a graph
    // that is already running.
    EXPECT_EQ(runEngine(engine, 64).left[7], input[7]) << "the running graph keeps its module";
    // Loading the project again creates the node anew, now from the pack. There is no second
    // prepare(): the engine goes on with the one made above.
    engine.load(chorus);
    const auto out = runEngine(engine, 64);
    // The input peaks at 0.5, so a constant 4 cannot be the input passed through.
    for (int i = 0; i < 64; ++i) ASSERT_EQ(out.left[i], 4.0f) << "the marker pack writes 4";
}

}  // namespace
}  // namespace orvane::modules
