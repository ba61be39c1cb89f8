// The plug-in's GUI in this program: the plug-in is the GUI's host, a broken
// layout shows the generated one under its error overlay, and a second
// create never leaves a view on a destroyed GUI.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/testing/temp_folder.h"
#include "gui/testing/recording_host.h"
#include "plugin/object/plugin.h"
#include "plugin/testing/clap_test_host.h"
#include "plugin/testing/scoped_env.h"
#include "plugin/testing/scripted_view.h"

namespace orvane::plugin {
namespace {

// Runs the plug-in's GUI against a fake host: a test puts a layout into a small project text,
// creates the GUI from it and checks either the plug-in's values, the host's calls or the rendered
// pixels. The layout is pasted in as raw text for the "gui" key, so it has to be valid JSON
// itself. The fixture's start turns that text into project, product and plug-in, and each test
// calls it first because the plug-in pointer is null until then.
std::string projectWithGui(const std::string& gui) {
    return R"({ "orvane": 0, "product": { "id": "com.example.g", "name": "G", "vendor": "Ex" },
      "graph": { "nodes": [ { "id": "in", "type": "input" }, { "id": "out", "type": "output" } ],
                 "connections": [ "in -> out" ] },
      "parameters": [ { "id": "a", "min": 0, "max": 1, "default": 0.25 },
                      { "id": "b", "labels": ["X", "Y"], "default": 1 } ],
      "gui": )" +
           gui + "}";
}

class PluginGui : public ::testing::Test {
protected:
    void start(const std::string& gui) {
        env.set("XDG_DATA_HOME", temp.path().c_str());
        env.set("XDG_STATE_HOME", temp.path().c_str());
        // Each step needs the one before: the product is made from the project, and the plug-in
        // keeps to that product and the host.
        project = Project::fromJson(Json::parse(projectWithGui(gui)), "");
        product = makeProduct(project, &findModuleType);
        plugin = std::make_unique<Plugin>(*product, host.host());
        ASSERT_TRUE(plugin->init());
    }
    // The pixels of a GUI at its design size, copied.
    static std::vector<uint32_t> pixels(gui::Gui& g) {
        // A tick of 0 lets no time pass, so two GUIs can be compared pixel by pixel.
        g.tick(0);
        const int w = static_cast<int>(g.designWidth()), h = static_cast<int>(g.designHeight());
        const uint32_t* p = g.render(w, h);
        // A null frame becomes an empty vector, which the caller must rule out before it compares
        // two results.
        return p ? std::vector<uint32_t>(p, p + static_cast<size_t>(w) * h)
                 : std::vector<uint32_t>{};
    }

    orvane::testing::TempFolder temp;
    testing::ScopedEnv env;
    testing::TestHost host;
    Project project;
    std::unique_ptr<Product> product;
    // Declared last, so it is destroyed first, while the product, the host and the environment
    // still exist.
    std::unique_ptr<Plugin> plugin;
};

TEST_F(PluginGui, TheGuiReadsAndEditsThroughThePlugin) {
    start(R"({"size": [200, 100], "layers": [
        {"type": "knob", "param": "a", "x": 10, "y": 10, "w": 60, "h": 60}]})");
    ASSERT_TRUE(plugin->guiCreate("x11", false));
    gui::Gui& g = *plugin->gui();
    EXPECT_EQ(g.designWidth(), 200);
    // The knob spans 10 to 70 both ways, so the press lands in its middle; moving up from y 40 to
    // 20 raises the value.
    g.mouseDown(40, 40, {}, 1);
    g.mouseDrag(40, 20, {});
    g.mouseUp(40, 20, {});
    EXPECT_GT(plugin->paramValue(0), 0.25) << "the drag set the engine's value";
    EXPECT_EQ(host.count("request_flush"), 3u) << "begin, one value, end";
}

TEST_F(PluginGui, ABrokenLayoutShowsTheGeneratedOneWithTheErrorOverlay) {
    start(R"({"layers": 7})");
    ASSERT_TRUE(plugin->guiCreate("x11", false));
    gui::Gui& shown = *plugin->gui();

    // The same project with the generated layout and no overlay.
    gui::testing::RecordingHost other;
    for (const ParameterSpec& spec : project.parameters) other.addParam(spec);
    gui::Gui generated(other);
    Project copy = project;
    // A null layout makes load generate one; the copy leaves the fixture's project as it is.
    copy.gui = nullptr;
    generated.load(copy);
    EXPECT_EQ(shown.designWidth(), generated.designWidth());
    EXPECT_EQ(shown.designHeight(), generated.designHeight());
    EXPECT_EQ(shown.layerBoxes().size(), generated.layerBoxes().size());

    const auto withOverlay = pixels(shown);
    const auto plain = pixels(generated);
    ASSERT_FALSE(plain.empty());
    EXPECT_NE(withOverlay, plain) << "the overlay is drawn";
    // An empty message takes the overlay down, so the same GUI must now match the plain one
    // exactly.
    shown.setOverlayMessage("");
    EXPECT_EQ(pixels(shown), plain) << "and it is the only difference";
}

TEST_F(PluginGui, ASecondCreateDropsTheViewOfTheFirstGui) {
    start(R"({"layers": []})");
    ASSERT_TRUE(plugin->guiCreate("x11", false));
    auto record = std::make_shared<testing::ViewRecord>();
    plugin->setView(std::make_unique<testing::ScriptedView>(record));
    // Created again with no destroy in between, which is the case where an old view could outlive
    // its GUI.
    ASSERT_TRUE(plugin->guiCreate("x11", false));
    // Without a view the preset menu has nowhere to open.
    plugin->presetAction("menu", 0, 0, 10, 10);
    EXPECT_TRUE(record->menus.empty());
    // Only the test's own pointer is left, so the view that shared the record has been destroyed.
    EXPECT_EQ(record.use_count(), 1) << "the old view is gone";
}

}  // namespace
}  // namespace orvane::plugin
