// The studio's GUI host over a real engine: preset selection across reloads,
// matching within the tolerance, prev and next, and the requests it writes.
#include "studio/cabi/engine_host.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "studio/cabi/project_text.h"

namespace orvane_studio::cabi {
namespace {

using Json = nlohmann::json;

// Parameters "wide" 0..10000, "narrow" 0..0.5 and "mode" with five labels;
// presets A, B, A with values apart from the defaults (all 0).
Json hostProject(Json presets) {
    // In these nested lists, one whose items are all pairs starting with a string becomes a JSON
    // object; every other list becomes an array.
    return {{"orvane", 0},
            {"product", {{"id", "com.example.host"}, {"name", "Host"}, {"vendor", "Ex"}}},
            {"graph",
             {{"nodes", {{{"id", "in"}, {"type", "input"}}, {{"id", "out"}, {"type", "output"}}}},
              {"connections", {"in -> out"}}}},
            {"parameters",
             {{{"id", "wide"}, {"name", "Wide"}, {"min", 0}, {"max", 10000}},
              {{"id", "narrow"}, {"name", "Narrow"}, {"min", 0}, {"max", 0.5}},
              {{"id", "mode"}, {"name", "Mode"}, {"labels", {"a", "b", "c", "d", "e"}}}}},
            {"presets", std::move(presets)}};
}

// The name A appears twice so that matching by name has to choose. The second A gives only "wide",
// and two presets have no category, which the menu request later shows as an empty one.
Json abaPresets() {
    return {{{"name", "A"}, {"category", "Keys"}, {"values", {{"wide", 100}, {"narrow", 0.1}}}},
            {{"name", "B"}, {"values", {{"wide", 5000}, {"narrow", 0.25}, {"mode", 2}}}},
            {{"name", "A"}, {"values", {{"wide", 9000}}}}};
}

// Each test gets a fresh engine and host with the three presets in place and none selected. The
// engine is declared before the host, so it is built first and destroyed last, as the host's
// pointer to it requires.
class HostTest : public ::testing::Test {
protected:
    orvane::Engine engine;
    EngineHost host{engine};
    orvane::Project project;

    // The parsed project stays in a member because tests compare against its presets and hand the
    // same list to the host again.
    void loadProject(const Json& json) {
        project = project_from_text(json.dump().c_str(), nullptr);
        engine.load(project);
        host.replacePresets(project.presets);
    }
    void SetUp() override { loadProject(hostProject(abaPresets())); }

    double value(const char* id) { return engine.parameter(engine.parameterIndex(id)); }
    void set(const char* id, double v) { engine.setParameter(engine.parameterIndex(id), v); }
};

TEST_F(HostTest, AReloadKeepsTheSelectedPresetByNameAndTheLastOfThatNameWins) {
    struct Case {
        int selected;
        int afterReload;
    };
    // The first A is found again at both 0 and 2 and ends on 2; B exists once and stays at 1.
    for (const Case c : {Case{2, 2}, Case{0, 2}, Case{1, 1}}) {
        SCOPED_TRACE("selected " + std::to_string(c.selected));
        host.load(c.selected);
        ASSERT_EQ(host.currentPreset(), c.selected);
        // Replacing the list writes nothing to the engine. After selecting 0 it still has wide at
        // 100, the first A's value, so an answer of 2 can only come from the name.
        host.replacePresets(project.presets);
        EXPECT_EQ(host.currentPreset(), c.afterReload)
            << "the engine still holds preset " << c.selected << ", the selection wins";
    }
    // A project without a preset of the selected name selects none.
    Json renamed = abaPresets();
    for (Json& p : renamed) p["name"] = "C";
    host.load(1);
    // No preset is called B now, so the selection is dropped. The value set next keeps the
    // comparison with the engine from finding a preset in its place.
    loadProject(hostProject(renamed));
    set("wide", 1);  // matches none of the presets
    EXPECT_EQ(host.currentPreset(), -1);
}

TEST_F(HostTest, WithoutASelectionTheFirstPresetTheEngineHoldsWithinTheToleranceIsCurrent) {
    // B: wide 5000 (tolerance 0.01), narrow 0.25 (tolerance 0.000001), mode 2.
    struct Case {
        const char* name;
        double wide, narrow;
        int current;
    };
    // Nothing is loaded through the host here, so each answer comes from comparing values. Narrow
    // at 0.2500009 is off by 0.0000009: it matches only because its range of 0.5 counts as 1,
    // since half a millionth would refuse it.
    const Case cases[] = {
        {"exact", 5000, 0.25, 1},
        {"wide within 0.01", 5000.0099, 0.25, 1},
        {"wide below by 0.0099", 4999.9901, 0.25, 1},
        {"wide off by 0.0101", 5000.0101, 0.25, -1},
        {"narrow within 0.000001", 5000, 0.2500009, 1},
        {"narrow off by 0.0000011", 5000, 0.2500011, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set("wide", c.wide);
        set("narrow", c.narrow);
        set("mode", 2);
        EXPECT_EQ(host.currentPreset(), c.current);
        EXPECT_FALSE(host.presetModified()) << "nothing selected, nothing modified";
    }
    // Values that two presets share: the first one wins.
    Json twins = abaPresets();
    // Presets 1 and 2 now hold the same three values, so the search order alone decides between
    // them.
    twins[2]["values"] = twins[1]["values"];
    loadProject(hostProject(twins));
    set("wide", 5000);
    set("narrow", 0.25);
    set("mode", 2);
    EXPECT_EQ(host.currentPreset(), 1);
}

TEST_F(HostTest, LoadingAPresetSetsEveryParameterAndAChangeMarksItModified) {
    set("mode", 4);
    host.load(0);  // A: wide 100, narrow 0.1, no mode
    EXPECT_EQ(value("wide"), 100);
    EXPECT_EQ(value("narrow"), 0.1);
    EXPECT_EQ(value("mode"), 0) << "a parameter the preset leaves out takes its default";
    EXPECT_EQ(host.presetName(), "A");
    EXPECT_FALSE(host.presetModified());
    set("wide", 100.02);
    // 0.02 away from 100 is twice the tolerance of 0.01 that a range of 10000 gives.
    EXPECT_TRUE(host.presetModified());
    EXPECT_EQ(host.currentPreset(), 0) << "the selection stays when the values move";

    // 3 is the first index past the list. Wide staying at 100.02 shows that a refused index does
    // not load the selected preset again either, which would bring back 100.
    for (int bad : {-1, 3, 1000}) {
        host.load(bad);
        EXPECT_EQ(host.currentPreset(), 0) << bad;
        EXPECT_EQ(value("wide"), 100.02) << bad;
    }
}

TEST_F(HostTest, NextAndPrevStartAtTheEndsAndWrapAround) {
    struct Step {
        const char* action;
        int current;
    };
    // No preset matches the engine's defaults, so nothing is current at first.
    ASSERT_EQ(host.currentPreset(), -1);
    host.presetAction("next", 0, 0, 10, 10);
    EXPECT_EQ(host.currentPreset(), 0) << "next without a current preset";
    // Next goes 0, 1, 2 and wraps to 0; prev wraps from 0 to 2, walks down and wraps once more.
    for (const Step s : {Step{"next", 1}, Step{"next", 2}, Step{"next", 0}, Step{"prev", 2},
                         Step{"prev", 1}, Step{"prev", 0}, Step{"prev", 2}}) {
        host.presetAction(s.action, 0, 0, 10, 10);
        EXPECT_EQ(host.currentPreset(), s.current) << s.action;
        // The presets have 100, 5000 and 9000 here, so this value alone tells which one was really
        // loaded, apart from the index the host reports.
        EXPECT_EQ(value("wide"), project.presets[s.current].values.at("wide"));
    }
    EXPECT_EQ(host.takeRequest(), std::nullopt) << "prev and next raise no request";

    // With an empty list the step must end before the modulo, which would divide by zero.
    loadProject(hostProject(Json::array()));
    set("wide", 77);
    host.presetAction("prev", 0, 0, 10, 10);
    host.presetAction("next", 0, 0, 10, 10);
    EXPECT_EQ(value("wide"), 77) << "without presets nothing happens";
    EXPECT_EQ(host.currentPreset(), -1);

    const Json one = Json::array({abaPresets()[0]});
    // After a fresh load no preset matches; "prev" loads the last, here the only one.
    loadProject(hostProject(one));
    host.presetAction("prev", 0, 0, 10, 10);
    EXPECT_EQ(host.currentPreset(), 0);
}

TEST_F(HostTest, PresetRequestsCarryTheBoxTheCurrentPresetAndForAMenuTheList) {
    host.presetAction("save", 1.5f, 2, 30, 40.25f);
    // Whole floats are written with a decimal point, keys come in ascending order, and only a menu
    // carries the preset list.
    EXPECT_EQ(host.takeRequest(), R"({"box":[1.5,2.0,30.0,40.25],"current":-1,"type":"save"})");

    host.load(1);
    host.presetAction("menu", 0.1f, 0, 1, 1);
    // 0.1f is not exactly 0.1, and widening it to a double makes the difference visible in the
    // text. The list keeps the order of the presets and both entries named A.
    EXPECT_EQ(host.takeRequest(),
              R"({"box":[0.10000000149011612,0.0,1.0,1.0],"current":1,"presets":[)"
              R"({"category":"Keys","name":"A"},{"category":"","name":"B"},)"
              R"({"category":"","name":"A"}],"type":"menu"})");

    loadProject(hostProject(Json::array()));
    host.presetAction("menu", 1.5f, 2, 30, 40);
    EXPECT_EQ(host.takeRequest(),
              R"({"box":[1.5,2.0,30.0,40.0],"current":-1,"presets":[],"type":"menu"})");
}

TEST_F(HostTest, AChoiceRequestReportsTheRoundedOffsetFromTheMinimum) {
    // The project reader gives labelled parameters the range 0..n-1; the host
    // reads whatever range the engine's parameter has.
    orvane::Project shifted = project;
    // Only the engine gets the shifted range 1..5. The host still has the presets of the unshifted
    // project, which a choice request does not use.
    shifted.parameters[2].min = 1;
    shifted.parameters[2].max = 5;
    engine.load(shifted);
    struct Case {
        double value;
        int current;
    };
    // With a minimum of 1, 3.5 gives 2.5 and rounds to 3, 3.4 gives 2.4 and rounds to 2, and 0.5
    // gives -0.5 and rounds away from zero to -1. The offset is not limited to the labels.
    for (const Case c : {Case{3.5, 3}, Case{3.4, 2}, Case{1, 0}, Case{0.5, -1}, Case{5, 4}}) {
        set("mode", c.value);
        host.choiceMenu(2, 4, 5, 6, 7);
        const std::optional<std::string> request = host.takeRequest();
        ASSERT_TRUE(request) << c.value;
        EXPECT_EQ(*request,
                  R"({"box":[4.0,5.0,6.0,7.0],"current":)" + std::to_string(c.current) +
                      R"(,"labels":["a","b","c","d","e"],"param":"mode","type":"choice"})")
            << c.value;
    }
}

TEST_F(HostTest, ALaterRequestReplacesAnEarlierOneAndTakingEmptiesTheSlot) {
    host.presetAction("save", 0, 0, 1, 1);
    host.presetAction("menu", 0, 0, 1, 1);
    const std::optional<std::string> first = host.takeRequest();
    ASSERT_TRUE(first);
    EXPECT_EQ(Json::parse(*first)["type"], "menu");
    EXPECT_EQ(host.takeRequest(), std::nullopt);

    // A choice menu of a parameter without labels, or of no parameter, keeps
    // the request that waits.
    host.presetAction("save", 0, 0, 1, 1);
    // Index 0 is a parameter without labels; -1 and 3 lie on either side of the three parameters.
    for (int index : {0, -1, 3}) host.choiceMenu(index, 0, 0, 1, 1);
    const std::optional<std::string> kept = host.takeRequest();
    ASSERT_TRUE(kept);
    EXPECT_EQ(Json::parse(*kept)["type"], "save");
}

TEST_F(HostTest, ParameterAndMeterQueriesFollowTheEngine) {
    EXPECT_EQ(host.paramIndex("narrow"), 1);
    EXPECT_EQ(host.paramIndex("none"), -1);
    ASSERT_NE(host.paramSpec(2), nullptr);
    EXPECT_EQ(host.paramSpec(2)->id, "mode");
    EXPECT_EQ(host.paramSpec(3), nullptr);
    EXPECT_EQ(host.paramSpec(-1), nullptr);
    host.beginEdit(0);
    host.performEdit(0, 1234.5);
    host.endEdit(0);
    EXPECT_EQ(value("wide"), 1234.5);
    EXPECT_EQ(host.paramValue(0), 1234.5);
    // Value 3 counts from the minimum of 0 and picks the fourth label.
    EXPECT_EQ(host.paramText(2, 3), "d");
    EXPECT_EQ(host.paramText(3, 1), "");
    EXPECT_EQ(host.paramText(-1, 1), "");
    EXPECT_EQ(host.meterSlot("out.peak"), engine.meterSlot("out.peak"));
    EXPECT_GE(host.meterSlot("out.peak"), 0);
    EXPECT_EQ(host.meterSlot("nothing.here"), -1);
    // -1 is also the slot an unknown meter name gets, so a reader may pass it on without checking
    // and sees silence.
    EXPECT_EQ(host.readMeter(-1), 0.0f);
}

}  // namespace
}  // namespace orvane_studio::cabi
