// The plug-in's preset menu, dialogs, stepping and loading, driven through a
// scripted view without a display.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/testing/temp_folder.h"
#include "plugin/clap/param_ids.h"
#include "plugin/object/plugin.h"
#include "plugin/presets/preset_texts.h"
#include "plugin/testing/clap_test_host.h"
#include "plugin/testing/file_text.h"
#include "plugin/testing/scoped_env.h"
#include "plugin/testing/scripted_view.h"

namespace orvane::plugin {
namespace {

namespace fs = std::filesystem;
using Item = gui::PlatformView::MenuItem;
using testing::OutputEvents;
using testing::readText;
using testing::ScriptedView;
using testing::TestHost;
using testing::ViewRecord;
using testing::writeText;

// Tests address these parameters by position as well as by id: "gain" is 0, "mode" 1, "fine" 2 and
// "freq" 3. "mode" gives labels instead of a range, and its values run from 0 for "A" to 2 for
// "C".
const char* kParameters = R"(
    { "id": "gain", "min": -24, "max": 12, "default": 0 },
    { "id": "mode", "labels": ["A", "B", "C"], "default": 1 },
    { "id": "fine", "min": 0, "max": 1, "default": 0.5 },
    { "id": "freq", "min": 20, "max": 20000, "default": 1000 })";

// The order fixes the indices 0 to 4 that the menu ids and the stepping tests expect. The Bass
// presets stand apart, at 1 and 3, so that a menu has to gather them, and "Bass 2" holds two
// values outside their parameters' ranges. Adding or moving an entry shifts the expected numbers
// in most tests below.
const char* kMixedPresets = R"(
    { "name": "Init", "values": {} },
    { "name": "Bass 1", "category": "Bass", "values": { "gain": -6 } },
    { "name": "Lead 1", "category": "Lead", "values": { "gain": 3, "mode": 2 } },
    { "name": "Bass 2", "category": "Bass", "values": { "gain": 40, "freq": 5 } },
    { "name": "Plain", "values": { "fine": 0.25 } })";

// The presets are pasted as raw JSON between the brackets of the array, so an empty string gives a
// product without factory presets. The vendor "Ex" and the name "Synth" reappear as folder names
// in userFolder().
std::string projectWith(const std::string& presets) {
    return R"({ "orvane": 0, "product": { "id": "com.example.p", "name": "Synth", "vendor": "Ex" },
      "graph": { "nodes": [ { "id": "in", "type": "input" }, { "id": "out", "type": "output" } ],
                 "connections": [ "in -> out" ] },
      "parameters": [)" +
           std::string(kParameters) + R"(], "presets": [)" + presets + "] }";
}

// A fresh user data folder per test, a plug-in on the test host, and the
// scripted view as its editor.
class PluginPresets : public ::testing::Test {
protected:
    // The data folder is redirected before the plug-in is made, so its presets and log land in the
    // temporary folder. The view writes into the shared record `view`, where the tests queue
    // answers and read back what was shown. A failed ASSERT here leaves only this function, not
    // the test that called it.
    void start(const std::string& presets = kMixedPresets) {
        env.set("XDG_DATA_HOME", temp.path().c_str());
        product =
            makeProduct(Project::fromJson(Json::parse(projectWith(presets)), ""), &findModuleType);
        plugin = std::make_unique<Plugin>(*product, host.host());
        ASSERT_TRUE(plugin->init());
        plugin->setView(std::make_unique<ScriptedView>(view));
    }
    void TearDown() override { plugin.reset(); }
    // The vendor and product names of projectWith() form the path. The folder does not exist after
    // start(); a test or the plug-in has to make it.
    fs::path userFolder() const { return fs::path(temp.path()) / "Ex" / "Synth" / "Presets"; }
    // Writes the file behind the plug-in's back, so a test that then sees the preset also shows
    // that the folder was read again after start().
    void userPreset(const std::string& file, const std::string& json) {
        writeText(userFolder() / file, json);
    }
    // Opens the preset menu, picks `pick`, and returns the menu shown.
    std::vector<Item> menu(int pick = -1) {
        // Each call queues one answer for the one menu it opens; -1 stands for closing the menu
        // without a choice. The returned items were recorded before the pick took effect, so a
        // second call is needed to see the new check marks.
        view->menuPicks.push_back(pick);
        plugin->presetAction("menu", 10, 20, 30, 40);
        return view->menus.empty() ? std::vector<Item>() : view->menus.back().items;
    }
    double value(const char* id) { return plugin->paramValue(plugin->paramIndex(id)); }

    // Members are destroyed in reverse order, so the folder declared first outlasts everything
    // that may still use it, and the plug-in declared last goes before its product and host.
    orvane::testing::TempFolder temp;
    testing::ScopedEnv env;
    TestHost host;
    std::shared_ptr<ViewRecord> view = std::make_shared<ViewRecord>();
    std::unique_ptr<Product> product;
    std::unique_ptr<Plugin> plugin;
};

// Label, id, checked, separator and children of a menu, as one readable text.
std::string describe(const std::vector<Item>& items) {
    // An entry reads "label=id;", with "*" after the id when checked and the children in braces. A
    // checked category holding the checked preset 3 becomes "Bass=-1*{Bass 1=1;Bass 2=3*;};".
    // Separators have no id and are written as "---;".
    std::string out;
    for (const Item& item : items) {
        if (item.separator) {
            out += "---;";
            continue;
        }
        out += item.label + "=" + std::to_string(item.id) + (item.checked ? "*" : "");
        if (!item.children.empty()) out += "{" + describe(item.children) + "}";
        out += ";";
    }
    return out;
}

TEST_F(PluginPresets, MenuOfFactoryPresetsWithCategories) {
    start();
    EXPECT_EQ(plugin->presetName(), "Init");
    // A preset's id is its index in the list, not its place in the menu: "Plain" keeps 4 although
    // it moves up beside "Init", ahead of the categories. Entries that only group others carry -1,
    // and the commands start at 100000, away from the preset indices.
    EXPECT_EQ(describe(menu()),
              "Init=0*;Plain=4;Bass=-1{Bass 1=1;Bass 2=3;};Lead=-1{Lead 1=2;};---;"
              "Save Preset\u2026=100000;Show Presets Folder=100002;");
    ASSERT_EQ(view->menus.size(), 1u);
    // The rectangle given to presetAction() must reach the view unchanged; its first and last
    // numbers are checked.
    EXPECT_EQ(view->menus[0].x, 10);
    EXPECT_EQ(view->menus[0].h, 40);
}

TEST_F(PluginPresets, MenuWithUserPresetsAndTheDeleteEntry) {
    start();
    userPreset("mine.ovpreset", R"({"name":"Mine","values":{"gain":-1}})");
    userPreset("a.ovpreset", R"({"name":"Another","values":{}})");
    // The checked category follows the current preset.
    plugin->presets().load(3);
    // User presets continue the numbering after the five factory ones, hence 5 and 6. No delete
    // entry shows yet, because the current preset 3 is a factory preset.
    EXPECT_EQ(describe(menu()),
              "Init=0;Plain=4;Bass=-1*{Bass 1=1;Bass 2=3*;};Lead=-1{Lead 1=2;};---;My presets=-1;"
              "   Another=5;   Mine=6;---;Save Preset\u2026=100000;Show Presets Folder=100002;");
    menu(6);  // picks "Mine"
    EXPECT_EQ(plugin->presetName(), "Mine");
    EXPECT_EQ(value("gain"), -1.0);
    // With user preset 6 current, the check leaves the Bass category and the delete entry appears,
    // carrying the preset's name.
    EXPECT_EQ(describe(menu()),
              "Init=0;Plain=4;Bass=-1{Bass 1=1;Bass 2=3;};Lead=-1{Lead 1=2;};---;My presets=-1;"
              "   Another=5;   Mine=6*;---;Save Preset\u2026=100000;Delete \u201cMine\u201d=100001;"
              "Show Presets Folder=100002;");
}

TEST_F(PluginPresets, MenuWithUserPresetsOnlyAndWithNone) {
    start("");
    // With nothing to list, a placeholder with id -1 takes the place of the presets, while saving
    // and showing the folder stay available.
    EXPECT_EQ(describe(menu()),
              "No presets yet=-1;---;Save Preset\u2026=100000;Show Presets Folder=100002;");
    // This file has no "values" at all and is still listed. Without factory presets the user
    // presets start at index 0.
    userPreset("x.ovpreset", R"({"name":"X"})");
    EXPECT_EQ(describe(menu()),
              "My presets=-1;   X=0;---;Save Preset\u2026=100000;Show Presets Folder=100002;");
}

TEST_F(PluginPresets, PrevAndNextWrapAround) {
    start();
    struct Step {
        const char* action;
        int expected;
    };
    // Init (0) is current at start; five presets.
    const Step steps[] = {{"prev", 4}, {"next", 0}, {"next", 1},
                          {"prev", 0}, {"prev", 4}, {"prev", 3}};
    for (const Step& s : steps) {
        plugin->presetAction(s.action, 0, 0, 0, 0);
        EXPECT_EQ(plugin->presets().current(), s.expected) << s.action;
    }
    // Without a current preset: "next" takes the first, "prev" the last.
    plugin->performEdit(0, 11.0);
    plugin->presets().match();
    ASSERT_EQ(plugin->presets().current(), -1);
    plugin->presetAction("next", 0, 0, 0, 0);
    EXPECT_EQ(plugin->presets().current(), 0);
    // The step above made preset 0 current and reset the gain, so the state without a current
    // preset has to be set up again for "prev".
    plugin->performEdit(0, 11.0);
    plugin->presets().match();
    plugin->presetAction("prev", 0, 0, 0, 0);
    EXPECT_EQ(plugin->presets().current(), 4);
    // Stepping needs no editor.
    plugin->setView(nullptr);
    plugin->presetAction("next", 0, 0, 0, 0);
    EXPECT_EQ(plugin->presets().current(), 0);
}

TEST_F(PluginPresets, NoPresetsNoStep) {
    start("");
    // An empty list has no first preset to fall back on, so the step must leave the current index
    // at -1.
    plugin->presetAction("next", 0, 0, 0, 0);
    EXPECT_EQ(plugin->presets().current(), -1);
}

TEST_F(PluginPresets, ApplyingClampsAndFillsDefaultsAndTellsTheHost) {
    start();
    // Drops the calls made during start(), since the list below is compared as a whole.
    host.clearCalls();
    plugin->presets().load(3);  // Bass 2: gain 40 beyond max 12, freq 5 below min 20
    EXPECT_EQ(value("gain"), 12.0);
    EXPECT_EQ(value("freq"), 20.0);
    // "Bass 2" names neither "mode" nor "fine", so both take their defaults rather than keep what
    // was set before.
    EXPECT_EQ(value("mode"), 1.0);
    EXPECT_EQ(value("fine"), 0.5);
    // One load gives one rescan and one dirty mark, in the order of presetValuesChanged(), however
    // many parameters it changes. The 1 is the rescan flag for values.
    EXPECT_EQ(host.calls(), (std::vector<std::string>{"rescan 1", "mark_dirty"}));
    // The comparison must use the values as applied: against the file's own 40 and 5, the preset
    // would count as modified right after loading.
    EXPECT_FALSE(plugin->presetModified());
    // No gesture, nothing in the edit ring.
    OutputEvents out;
    // The host learns the new values through the rescan, so the flush must not send them a second
    // time as parameter events.
    plugin->flush(nullptr, out.list());
    EXPECT_EQ(out.size(), 0u);
    // Index 9 lies past the five presets; such a load is ignored and the current preset stays.
    plugin->presets().load(9);
    EXPECT_EQ(plugin->presets().current(), 3);
}

TEST_F(PluginPresets, ModifiedWithinTheTolerance) {
    start();
    struct Case {
        const char* id;
        double change;
        bool modified;
    };
    const Case cases[] = {
        // Bounds: max(1 - 0, 1) * 1e-6 for "fine", (20000 - 20) * 1e-6 = 0.01998 for "freq".
        {"fine", 0.0000005, false},
        {"fine", 0.00001, true},
        {"freq", 0.0199, false},
        {"freq", 0.0200, true},
    };
    for (const Case& c : cases) {
        // Loading "Init" puts all parameters back to their defaults, so a change from one case
        // cannot add to the next. For "freq" the edits go from 1000 to 1000.0199, just inside the
        // bound of 0.01998, and to 1000.02, just outside it.
        plugin->presets().load(0);
        const int index = plugin->paramIndex(c.id);
        plugin->performEdit(index, plugin->paramValue(index) + c.change);
        EXPECT_EQ(plugin->presetModified(), c.modified) << c.id << " " << c.change;
    }
}

TEST_F(PluginPresets, SavingAsksOnlyWhenAnotherUserPresetHasTheName) {
    start();
    userPreset("mine.ovpreset", R"({"name":"Mine","values":{}})");
    userPreset("other.ovpreset", R"({"name":"Other","values":{}})");
    plugin->presetAction("next", 0, 0, 0, 0);
    menu(6);  // "Other" is index 6, "Mine" 5
    ASSERT_EQ(plugin->presetName(), "Other");

    // The proposed name is the current preset's; keeping it asks nothing.
    view->textAnswers.push_back({true, "  Other\t"});
    plugin->presetAction("save", 0, 0, 0, 0);
    // The typed text is trimmed to "Other" before it is compared, so it counts as the current
    // preset's own name and the name dialog remains the only question.
    ASSERT_EQ(view->questions.size(), 1u);
    EXPECT_EQ(view->questions[0].kind, "askText");
    EXPECT_EQ(view->questions[0].title, "Save Preset");
    EXPECT_EQ(view->questions[0].message, "Name of the new preset:");
    EXPECT_EQ(view->questions[0].okLabel, "Save Preset\u2026");
    EXPECT_EQ(view->questions[0].cancelLabel, "Cancel");
    EXPECT_EQ(view->questions[0].text, "Other");
    EXPECT_EQ(plugin->presetName(), "Other");

    // Another user preset's name: "Replace" is asked; declining saves nothing.
    plugin->performEdit(0, -2.0);
    view->textAnswers.push_back({true, "Mine"});
    view->confirmAnswers.push_back(false);
    plugin->presetAction("save", 0, 0, 0, 0);
    // The second save added two questions: the name dialog at index 1 and the confirmation at
    // index 2.
    ASSERT_EQ(view->questions.size(), 3u);
    EXPECT_EQ(view->questions[2].title, "Replace \u201cMine\u201d?");
    EXPECT_EQ(view->questions[2].message, "A preset with this name already exists.");
    EXPECT_EQ(view->questions[2].okLabel, "Replace");
    // The file is compared as a whole: after the refusal it still holds the exact text the test
    // wrote.
    EXPECT_EQ(readText(userFolder() / "mine.ovpreset"), R"({"name":"Mine","values":{}})");

    // A factory preset's name asks nothing and adds a user preset beside it.
    view->textAnswers.push_back({true, "Init"});
    plugin->presetAction("save", 0, 0, 0, 0);
    // Only the name dialog was added, so no confirmation was shown.
    EXPECT_EQ(view->questions.size(), 4u);
    EXPECT_EQ(plugin->presetName(), "Init");
    // The flag of find() separates the two presets that now share a name: true looks among the
    // user's, false among the factory ones. The current preset has to be the user's, because that
    // is the one just saved.
    EXPECT_GE(plugin->presets().store().find("Init", true), 0);
    EXPECT_GE(plugin->presets().store().find("Init", false), 0);
    EXPECT_EQ(plugin->presets().current(), plugin->presets().store().find("Init", true));
    EXPECT_FALSE(plugin->presetModified());
    // The gain of -2 set before the declined save is still in effect, since declining changes no
    // parameter, and so it is what this file records.
    EXPECT_NE(readText(userFolder() / "Init.ovpreset").find("\"gain\": -2.0"), std::string::npos);
}

TEST_F(PluginPresets, EmptyOrCancelledAnswersSaveNothing) {
    start();
    // Two ways to give no name: an accepted answer that is empty once trimmed, and a cancelled one
    // whose text must be ignored although it is not empty.
    view->textAnswers.push_back({true, " \t  "});
    view->textAnswers.push_back({false, "Typed"});
    plugin->presetAction("save", 0, 0, 0, 0);
    plugin->presetAction("save", 0, 0, 0, 0);
    EXPECT_EQ(view->questions.size(), 2u);
    // The folder is made when something is written, so its absence shows that neither attempt got
    // that far.
    EXPECT_FALSE(fs::exists(userFolder()));
    EXPECT_EQ(plugin->presetName(), "Init");
}

TEST_F(PluginPresets, AFailedSaveIsLoggedAndShownAsANotice) {
    start();
    // The user folder cannot be made: a file stands where its parent should be.
    writeText(fs::path(temp.path()) / "Ex" / "Synth", "not a folder");
    view->textAnswers.push_back({true, "New"});
    plugin->presetAction("save", 0, 0, 0, 0);
    ASSERT_EQ(view->questions.size(), 2u);
    // The notice is a confirmation with an empty cancel label, which leaves a single button. It
    // comes second, after the name dialog.
    const auto& notice = view->questions[1];
    EXPECT_EQ(notice.kind, "confirm");
    EXPECT_EQ(notice.title, "The preset could not be saved");
    const std::string file = (userFolder() / "New.ovpreset").string();
    EXPECT_EQ(notice.message, "cannot write " + file + " (Not a directory)");
    EXPECT_EQ(notice.okLabel, "OK");
    EXPECT_EQ(notice.cancelLabel, "");
    // The log lies in the redirected data folder too. Comparing its whole text shows that the
    // failure is logged once, with the same message as the notice.
    EXPECT_EQ(readText(fs::path(temp.path()) / "Orvane/Logs/plugin.log"),
              "cannot save preset: " + notice.message + "\n");
    EXPECT_EQ(plugin->presetName(), "Init");
}

TEST_F(PluginPresets, DeletingTheCurrentUserPreset) {
    start();
    userPreset("mine.ovpreset", R"({"name":"Mine","values":{"gain":-1}})");
    // The one user preset follows the five factory presets, at index 5. It has to be current,
    // because the delete entry applies to the current preset.
    menu(5);
    ASSERT_EQ(plugin->presetName(), "Mine");
    view->confirmAnswers.push_back(false);
    // 100001 is the id of the delete entry. With the confirmation declined, the file has to
    // survive.
    menu(100001);
    EXPECT_TRUE(fs::exists(userFolder() / "mine.ovpreset"));
    const auto& question = view->questions.back();
    EXPECT_EQ(question.title, "Delete the preset \u201cMine\u201d?");
    EXPECT_EQ(question.message, "");
    EXPECT_EQ(question.okLabel, "Delete \u201cMine\u201d");
    view->confirmAnswers.push_back(true);
    menu(100001);
    EXPECT_FALSE(fs::exists(userFolder() / "mine.ovpreset"));
    // Deleting removes the file and the current preset but leaves the sound alone: the gain keeps
    // the -1 that the deleted preset had set.
    EXPECT_EQ(plugin->presets().current(), -1);
    EXPECT_EQ(value("gain"), -1.0);
}

TEST_F(PluginPresets, ShowFolderMakesAndShowsTheUserFolder) {
    start();
    // No preset was saved before, so the command itself has to create the folder before the view
    // is asked to show it.
    menu(100002);
    EXPECT_EQ(view->folders, std::vector<std::string>{userFolder().string()});
    EXPECT_TRUE(fs::is_directory(userFolder()));
}

TEST_F(PluginPresets, WithoutAViewMenusAndDialogsDoNothing) {
    start();
    // Destroys the scripted view, but `view` is the fixture's own hold on the record, so it can
    // still be read below.
    plugin->setView(nullptr);
    plugin->presetAction("menu", 0, 0, 0, 0);
    plugin->presetAction("save", 0, 0, 0, 0);
    // Parameter 1 has labels, so it is the missing view that ends the call, before any gesture
    // begins.
    plugin->choiceMenu(1, 0, 0, 0, 0);
    EXPECT_TRUE(view->menus.empty());
    EXPECT_TRUE(view->questions.empty());
}

TEST_F(PluginPresets, ChoiceMenuOfAStepedParameterIsOneGesture) {
    start();
    host.clearCalls();
    plugin->choiceMenu(0, 0, 0, 0, 0);  // "gain" has no labels
    EXPECT_TRUE(view->menus.empty());
    view->menuPicks.push_back(2);
    plugin->choiceMenu(1, 5, 6, 7, 8);
    ASSERT_EQ(view->menus.size(), 1u);
    // The default of 1 is the checked entry, found by rounding the value's distance from the
    // minimum. A pick is added to the minimum again, so picking 2 sets 0 + 2 = 2.
    EXPECT_EQ(describe(view->menus[0].items), "A=0;B=1*;C=2;");
    EXPECT_EQ(value("mode"), 2.0);
    // Beginning the gesture, setting the value and ending the gesture each ask the host for a
    // flush.
    EXPECT_EQ(host.count("request_flush"), 3u);
    OutputEvents out;
    plugin->flush(nullptr, out.list());
    // The flush hands over the three edits in the order they were made; the host needs the value
    // between begin and end to see one gesture.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out.header(0).type, kClapParamGestureBegin);
    EXPECT_EQ(out.as<ClapEventParamValue>(1).value, 2.0);
    EXPECT_EQ(out.header(2).type, kClapParamGestureEnd);
    // No pick is queued this time, so choiceMenu() returns before beginEdit().
    plugin->choiceMenu(1, 0, 0, 0, 0);  // nothing picked
    EXPECT_EQ(value("mode"), 2.0);
}

TEST_F(PluginPresets, LoadingByLocation) {
    start();
    userPreset("listed.ovpreset", R"({"name":"Listed","values":{"gain":-9}})");
    host.clearCalls();
    // For presets inside the plug-in the key is the preset's name and the location may be null.
    EXPECT_TRUE(plugin->loadPresetFrom(kClapPresetLocationPlugin, nullptr, "Lead 1"));
    EXPECT_EQ(plugin->presetName(), "Lead 1");
    EXPECT_EQ(value("mode"), 2.0);
    EXPECT_EQ(host.count("rescan 1"), 1u);
    // Three requests that must fail: the name of a user preset, which this kind of location does
    // not search, a missing key, and an unknown kind of location. None of them may change the
    // current preset.
    EXPECT_FALSE(plugin->loadPresetFrom(kClapPresetLocationPlugin, nullptr, "Listed"));
    EXPECT_FALSE(plugin->loadPresetFrom(kClapPresetLocationPlugin, "x", nullptr));
    EXPECT_FALSE(plugin->loadPresetFrom(7, "x", "Init"));
    EXPECT_EQ(plugin->presetName(), "Lead 1");

    // A file from elsewhere: its values apply; its name shows only when listed.
    const fs::path outside = fs::path(temp.path()) / "elsewhere" / "p.ovpreset";
    writeText(outside, R"({"name":"Stranger","values":{"gain":5}})");
    EXPECT_TRUE(plugin->loadPresetFrom(kClapPresetLocationFile, outside.c_str(), nullptr));
    EXPECT_EQ(value("gain"), 5.0);
    EXPECT_EQ(plugin->presets().current(), -1);
    // The file now bears the name of a listed user preset, whose own gain is -9. The name makes
    // that preset current, while the gain of 4 comes from the file.
    writeText(outside, R"({"name":"Listed","values":{"gain":4}})");
    EXPECT_TRUE(plugin->loadPresetFrom(kClapPresetLocationFile, outside.c_str(), nullptr));
    EXPECT_EQ(plugin->presetName(), "Listed");
    EXPECT_EQ(value("gain"), 4.0);  // the file's values, not the listed preset's

    writeText(outside, "not json");
    // The text fails to parse before any value is applied, so the gain from the previous load
    // remains.
    EXPECT_FALSE(plugin->loadPresetFrom(kClapPresetLocationFile, outside.c_str(), nullptr));
    EXPECT_EQ(value("gain"), 4.0);
    EXPECT_NE(readText(fs::path(temp.path()) / "Orvane/Logs/plugin.log")
                  .find("cannot load preset file: [json.exception.parse_error"),
              std::string::npos);
}

// Every failed load the host asked for reaches its preset-load extension.
TEST_F(PluginPresets, AFailedLoadTellsTheHost) {
    start();
    const std::string broken = (fs::path(temp.path()) / "broken.ovpreset").string();
    writeText(broken, "not json");
    host.clearCalls();
    EXPECT_FALSE(plugin->loadPresetFrom(kClapPresetLocationFile, broken.c_str(), nullptr));
    EXPECT_FALSE(plugin->loadPresetFrom(kClapPresetLocationPlugin, nullptr, "Nope"));
    EXPECT_TRUE(plugin->loadPresetFrom(kClapPresetLocationPlugin, nullptr, "Init"));
    std::vector<std::string> errors;
    // The test host records all its calls in one list; rfind() with position 0 tests whether an
    // entry starts with the given text.
    for (const std::string& call : host.calls())
        if (call.rfind("preset_load_error", 0) == 0) errors.push_back(call);
    // Two of the three loads fail, and the successful one must report nothing.
    ASSERT_EQ(errors.size(), 2u);
    // The recorded text gives the kind, the location, the key and the message, with "-" for a null
    // pointer: kind 0 has a path and no key, kind 1 a key and no path. Only the start is compared
    // here, because the JSON parser's own message follows.
    EXPECT_EQ(errors[0].rfind("preset_load_error 0 " + broken + " -: cannot load preset file: ", 0),
              0u)
        << errors[0];
    EXPECT_EQ(errors[1], "preset_load_error 1 - Nope: no factory preset named Nope");
}

// Preset files that are no regular file or too large fail at once, without
// reading: a pipe with no writer, an endless device, a folder, and a file one
// byte over the 16 MiB cap.
TEST_F(PluginPresets, UnreadableLocationsFailAtOnce) {
    start();
    const fs::path root(temp.path());
    const std::string fifo = (root / "pipe.ovpreset").string();
    // Opening a pipe for reading normally waits until a writer appears, so a loader that opened
    // this one in the usual way would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = (root / "folder.ovpreset").string();
    fs::create_directories(folder);
    const std::string big = (root / "big.ovpreset").string();
    {
        std::ofstream out(big, std::ios::binary);
        out << R"({"name":"Big","values":{}})";
        // The JSON text above is 26 bytes long, so 16777191 spaces bring the file to 16777217
        // bytes, one more than 16 MiB. Trailing spaces are valid JSON, which leaves the size as
        // the only reason to refuse the file.
        out << std::string((16u << 20) + 1 - 26, ' ');
    }
    ASSERT_EQ(fs::file_size(big), (16u << 20) + 1);
    struct Case {
        std::string path;
        const char* error;
    };
    const Case cases[] = {{fifo, "not a regular file"},
                          {"/dev/zero", "not a regular file"},
                          {folder, "not a regular file"},
                          {big, "the file is larger than 16 MiB"}};
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(plugin->loadPresetFrom(kClapPresetLocationFile, c.path.c_str(), nullptr))
            << c.path;
        // The time limit catches a loader that reads first and checks later; /dev/zero never
        // reaches an end.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100))
            << c.path;
        // The log grows from case to case, so the path is part of the searched text and ties the
        // message to its own case.
        EXPECT_NE(readText(root / "Orvane/Logs/plugin.log").find(c.path + ": " + c.error),
                  std::string::npos)
            << c.path;
    }
    // None of the refused files may have touched a parameter: the gain is still at its default.
    EXPECT_EQ(value("gain"), 0.0);
}

TEST(PresetTexts, FiveLanguagesAndEnglishForEveryOtherCode) {
    struct Case {
        const char* code;
        const char* heading;
        const char* replace;
        const char* notice;
    };
    // Codes are matched exactly: "DE" and "de-AT" do not find the German texts and get English,
    // like the unsupported "pt".
    const Case cases[] = {
        {"en", "My presets", "Replace \u201c%s\u201d?", "The preset could not be saved"},
        {"it", "I miei preset", "Sostituire \u201c%s\u201d?", "Impossibile salvare il preset"},
        {"fr", "Mes presets", "Remplacer \u00ab %s \u00bb ?",
         "Impossible d\u2019enregistrer le preset"},
        {"de", "Meine Presets", "\u201e%s\u201c ersetzen?",
         "Das Preset konnte nicht gesichert werden"},
        {"es", "Mis presets", "\u00bfReemplazar \u201c%s\u201d?", "No se pudo guardar el preset"},
        {"DE", "My presets", "Replace \u201c%s\u201d?", "The preset could not be saved"},
        {"de-AT", "My presets", "Replace \u201c%s\u201d?", "The preset could not be saved"},
        {"pt", "My presets", "Replace \u201c%s\u201d?", "The preset could not be saved"},
    };
    for (const Case& c : cases) {
        const PresetTexts& t = presetTextsFor(c.code);
        // Texts are found by position, so each language must keep the same order: 0 is the
        // heading, 5 the replace question and 12 the failed-save notice. The replace question must
        // keep its "%s", which withName() fills.
        EXPECT_STREQ(t[0], c.heading) << c.code;
        EXPECT_STREQ(t[5], c.replace) << c.code;
        EXPECT_STREQ(t[12], c.notice) << c.code;
    }
    EXPECT_STREQ(presetTextsFor("de")[1], "Preset sichern \u2026");
    EXPECT_STREQ(presetTextsFor("fr")[3], "Nom du nouveau preset :");
    EXPECT_STREQ(presetTextsFor("it")[11], "Ancora nessun preset");
    EXPECT_STREQ(presetTextsFor("es")[10], "Mostrar carpeta de presets");
}

TEST(PresetTexts, WithNameFillsTheFirstPlaceOnly) {
    EXPECT_EQ(withName("Delete \u201c%s\u201d", "Pad"), "Delete \u201cPad\u201d");
    EXPECT_EQ(withName("no place", "Pad"), "no place");
    EXPECT_EQ(withName("%s and %s", "a"), "a and %s");
    // The inserted name is not searched again and not read as a format, so a preset name may
    // itself contain "%s" or "%d".
    EXPECT_EQ(withName("[%s]", "100%s %d"), "[100%s %d]");
}

}  // namespace
}  // namespace orvane::plugin
