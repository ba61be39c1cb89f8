// The GUI half of the C interface: loading and its errors, RGBA frames against
// the renderer's own pixels, layer boxes and moves, mouse events, presets and
// the layout generators.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/testing/temp_folder.h"
#include "gui/gui.h"
#include "gui/testing/gui_fixture.h"
#include "studio/cabi/mouse_event.h"
#include "studio/cabi/orvane_cabi.h"
#include "studio/cabi/project_text.h"
#include "studio/cabi/testing/taken_text.h"

namespace {

using Json = nlohmann::json;

using orvane_studio::cabi::testing::take;

// A project with one parameter "level" 0..10, presets "Low" and "High", and
// the given GUI layout.
std::string guiProject(Json gui) {
    // Returned as text because the C functions take a project as JSON. The level has no default of
    // its own here, and the tests count on it starting at 0.
    return Json{
        {"orvane", 0},
        {"product", {{"id", "com.example.gui"}, {"name", "Gui"}, {"vendor", "Ex"}}},
        {"graph",
         {{"nodes", {{{"id", "in"}, {"type", "input"}}, {{"id", "out"}, {"type", "output"}}}},
          {"connections", {"in -> out"}}}},
        {"parameters", {{{"id", "level"}, {"name", "Level"}, {"min", 0}, {"max", 10}}}},
        {"presets",
         {{{"name", "Low"}, {"values", {{"level", 2}}}},
          {{"name", "High"}, {"values", {{"level", 9}}}}}},
        {"gui", std::move(gui)}}
        .dump();
}

// The rectangle and the half-transparent background give two known colours to look for in a frame.
// The hidden child has no position of its own, so it sits at its group's corner and moves with it.
const Json kPlainLayout = {
    {"size", {120, 80}},
    {"background", "#00ff0080"},
    {"layers",
     {{{"type", "rect"}, {"x", 10}, {"y", 20}, {"w", 40}, {"h", 30}, {"fill", "#ff0000"}},
      {{"type", "group"},
       {"x", 60},
       {"y", 10},
       {"w", 50},
       {"h", 50},
       {"children", {{{"type", "rect"}, {"w", 5}, {"h", 5}, {"visible", false}}}}}}}};

// One engine with a GUI handle on it for each test. SetUp loads the project into the engine only;
// a test that needs a layout or presets loads them into the handle itself, since the two loads are
// separate.
class GuiC : public ::testing::Test {
protected:
    ov_engine* engine = ov_engine_create();
    ov_gui* gui = ov_gui_create(engine);

    void SetUp() override {
        ASSERT_NE(gui, nullptr);
        // A null text means success, and take turns it into nullopt.
        ASSERT_EQ(take(ov_engine_load(engine, guiProject(kPlainLayout).c_str(), nullptr)),
                  std::nullopt);
    }
    void TearDown() override {
        // The handle goes first: its host points to the engine, which has to outlive it.
        ov_gui_destroy(gui);
        ov_engine_destroy(engine);
    }
    std::optional<std::string> load(const std::string& json) {
        return take(ov_gui_load(gui, json.c_str(), nullptr));
    }
    double level() { return ov_engine_param(engine, 0); }
};

TEST_F(GuiC, LoadReportsTextAndProjectAndLayoutErrorsAsText) {
    EXPECT_EQ(take(ov_gui_layer_boxes(gui)), "[]") << "no layout yet";
    const std::optional<std::string> notJson = load("{\"orvane\": 0,");
    ASSERT_TRUE(notJson);
    // rfind with position 0 only tries the start, so this is a prefix test. The rest of the
    // message is left open.
    EXPECT_EQ(notJson->rfind("project.json is not valid JSON: ", 0), 0u) << *notJson;

    EXPECT_EQ(load(guiProject({{"size", "wide"}, {"layers", Json::array()}})),
              "$.gui.size: must be [width, height]");
    const std::optional<std::string> control =
        load(guiProject({{"layers", {{{"type", "knob"}, {"param", "no-such-parameter"}}}}}));
    ASSERT_TRUE(control);
    // Only the path of the faulty layer is fixed here, not the wording that follows it.
    EXPECT_EQ(control->rfind("$.gui.layers[0]", 0), 0u) << *control;

    EXPECT_EQ(load(guiProject(kPlainLayout)), std::nullopt);
    float w = 0, h = 0;
    ov_gui_design_size(gui, &w, &h);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 80);

    // A null base folder means the empty one; the engine is not touched.
    ov_engine_set_param(engine, 0, 4);
    EXPECT_EQ(take(ov_gui_load(gui, guiProject(kPlainLayout).c_str(), "")), std::nullopt);
    // Loading a project into the GUI replaces the preset list but selects none of them, so the
    // level set just before remains.
    EXPECT_EQ(level(), 4);
}

// ov_gui_load reads the text, then replaces the presets, then loads the layout. An error leaves
// the steps before it in effect, and this test pins that order down.
TEST_F(GuiC, PresetsOfAFailedLayoutStayLoadedButThoseOfUnreadableTextDoNot) {
    ASSERT_EQ(load(guiProject(kPlainLayout)), std::nullopt);
    ov_gui_preset_load(gui, 1);
    EXPECT_EQ(level(), 9);

    // A project whose text does not parse changes nothing.
    ASSERT_TRUE(load("not json"));
    // Low is still at index 0, so the unreadable text did not reach the preset list.
    ov_gui_preset_load(gui, 0);
    EXPECT_EQ(level(), 2);

    // A project with a broken layout: its presets are in place all the same.
    Json project = Json::parse(guiProject({{"size", 3}, {"layers", Json::array()}}));
    // The text parses and the size is what breaks the layout, so the failure comes after the
    // presets were replaced. The single preset has a value of its own, 7, to tell it from Low and
    // High.
    project["presets"] = {{{"name", "Only"}, {"values", {{"level", 7}}}}};
    ASSERT_TRUE(load(project.dump()));
    ov_gui_preset_load(gui, 1);
    EXPECT_EQ(level(), 2) << "index 1 is past the one preset now";
    ov_gui_preset_load(gui, 0);
    EXPECT_EQ(level(), 7);
    // A negative index is ignored just like one past the end.
    ov_gui_preset_load(gui, -1);
    EXPECT_EQ(level(), 7);
}

TEST_F(GuiC, RenderedFramesAreTheRenderersStraightRgbaPixels) {
    ASSERT_EQ(load(guiProject(kPlainLayout)), std::nullopt);
    EXPECT_TRUE(ov_gui_tick(gui, 0));
    const uint8_t* pixels = ov_gui_render(gui, 240, 160);
    ASSERT_NE(pixels, nullptr);

    // The same layout through the renderer itself, asked for RGBA bytes.
    orvane::gui::testing::RecordingHost host;
    // The layout holds no control, so it does not matter that this renderer has a different host
    // than the handle.
    orvane::gui::Gui reference(host);
    // ov_gui_create switches its renderer to RGBA as well; without this call the two buffers could
    // differ in byte order.
    reference.setRgbaOutput(true);
    reference.load(orvane_studio::cabi::project_from_text(guiProject(kPlainLayout).c_str(), ""));
    reference.tick(0);
    const uint32_t* expected = reference.render(240, 160);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(std::memcmp(pixels, expected, 240 * 160 * 4), 0);

    // Row-major without padding, bytes R, G, B, A, alpha not premultiplied.
    auto at = [&](int x, int y) {
        // Four bytes a pixel and 240 pixels a row: pixel (40, 60) starts at byte (60 * 240 + 40) *
        // 4 = 57760.
        const uint8_t* p = pixels + (static_cast<size_t>(y) * 240 + x) * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    // The frame is twice the design size, so this pixel lies at (20, 30) in the layout, within the
    // rectangle's 10..50 by 20..50.
    EXPECT_EQ(at(40, 60), (std::vector<int>{255, 0, 0, 255})) << "inside the red rect, scaled x2";
    // Alpha 0x80 is 128. Green stays at 255, where premultiplied bytes would have about half of
    // it.
    EXPECT_EQ(at(5, 5), (std::vector<int>{0, 255, 0, 128})) << "the translucent background";

    EXPECT_FALSE(ov_gui_tick(gui, 0.02)) << "nothing changed since the render";
    EXPECT_EQ(ov_gui_render(gui, 240, 160), pixels) << "same size, same buffer";
    // Zero and negative sizes are refused on either side before the renderer is called.
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-3, 10}, {10, -3}})
        EXPECT_EQ(ov_gui_render(gui, w, h), nullptr) << w << " x " << h;
}

TEST_F(GuiC, LayerBoxesAreCompactJsonAndMovesShowInThem) {
    ASSERT_EQ(load(guiProject(kPlainLayout)), std::nullopt);
    ov_gui_tick(gui, 0);
    // A quad lists the corners from the top left by way of the top right: x 10 and width 40 give
    // 10 and 50, y 20 and height 30 give 20 and 50. Hidden layers are listed too, marked as not
    // visible.
    EXPECT_EQ(take(ov_gui_layer_boxes(gui)),
              R"([{"path":"$.gui.layers[0]","quad":[10.0,20.0,50.0,20.0,50.0,50.0,10.0,50.0],)"
              R"("visible":true},{"path":"$.gui.layers[1]","quad":[60.0,10.0,110.0,10.0,110.0,)"
              R"(60.0,60.0,60.0],"visible":true},{"path":"$.gui.layers[1].children[0]","quad":)"
              R"([60.0,10.0,65.0,10.0,65.0,15.0,60.0,15.0],"visible":false}])");

    EXPECT_TRUE(ov_gui_move_layer(gui, "$.gui.layers[1]", 0.5f, 2));
    // The layout has only layers 0 and 1, and the next call names no layer at all; both are
    // refused.
    EXPECT_FALSE(ov_gui_move_layer(gui, "$.gui.layers[2]", 1, 1));
    EXPECT_FALSE(ov_gui_move_layer(gui, "", 1, 1));
    EXPECT_TRUE(ov_gui_tick(gui, 0)) << "a moved layer is drawn again";
    const std::optional<std::string> text = take(ov_gui_layer_boxes(gui));
    ASSERT_TRUE(text);
    const Json boxes = Json::parse(*text);
    // The boxes are put together by hand for speed. Parsing and dumping them again sorts the keys
    // and formats the numbers the library's way, so equal texts show that the shortcut writes the
    // same JSON.
    EXPECT_EQ(*text, boxes.dump()) << "written as the JSON writer writes what it holds";
    EXPECT_EQ(boxes[1]["quad"][0], 0.5);
    EXPECT_EQ(boxes[1]["quad"][1], 2.0);
    EXPECT_EQ(boxes[2]["quad"][0], 0.5) << "the child moves with its group";
    EXPECT_EQ(boxes[0]["quad"][0], 10.0);
    // Places that are no whole number, widened from floats.
    EXPECT_TRUE(ov_gui_move_layer(gui, "$.gui.layers[0]", 0.1f, 1e-7f));
    const std::optional<std::string> moved = take(ov_gui_layer_boxes(gui));
    ASSERT_TRUE(moved);
    // The two coordinates are a float with a long decimal expansion and one small enough to need
    // an exponent, where hand-written number formatting would most easily differ.
    EXPECT_EQ(*moved, Json::parse(*moved).dump());
    // Comparing with its own floor makes sure the coordinate kept its fraction and was not rounded
    // on the way.
    EXPECT_NE(Json::parse(*moved)[0]["quad"][0],
              std::floor(Json::parse(*moved)[0]["quad"][0].get<double>()));
}

TEST_F(GuiC, LoadingAndMovingPlaceTheGuiWithoutATick) {
    // Boxes, the cursor and a drag right after loading, and after a move,
    // with no tick between: the GUI stands where it was loaded or moved to.
    const Json layout = {
        {"size", {200, 100}},
        {"layers",
         {{{"type", "knob"}, {"param", "level"}, {"x", 20}, {"y", 10}, {"w", 60}, {"h", 60}}}}};
    ASSERT_EQ(load(guiProject(layout)), std::nullopt);
    Json boxes = Json::parse(*take(ov_gui_layer_boxes(gui)));
    EXPECT_EQ(boxes[0]["quad"], Json({20.0, 10.0, 80.0, 10.0, 80.0, 70.0, 20.0, 70.0}));
    // (50, 40) is the middle of the knob, which covers 20..80 by 10..70.
    EXPECT_EQ(ov_gui_cursor(gui, 50, 40), 2) << "the knob is under the mouse";
    EXPECT_EQ(ov_gui_cursor(gui, 150, 40), 0);
    ov_gui_mouse(gui, OV_MOUSE_DOWN, 0, 1, 50, 40, 0);
    // From y 40 to -60 is 100 units up. The full range takes 200, so the level rises by half of
    // 10, from 0 to 5. Leaving the knob does not end the drag.
    ov_gui_mouse(gui, OV_MOUSE_DRAG, 0, 0, 50, -60, 0);
    ov_gui_mouse(gui, OV_MOUSE_UP, 0, 0, 50, -60, 0);
    EXPECT_NEAR(level(), 5, 1e-9) << "the drag turned the knob";

    // The knob now covers 120..180 by 30..90, so the old middle is empty and the new one is (150,
    // 60).
    ASSERT_TRUE(ov_gui_move_layer(gui, "$.gui.layers[0]", 120, 30));
    boxes = Json::parse(*take(ov_gui_layer_boxes(gui)));
    EXPECT_EQ(boxes[0]["quad"], Json({120.0, 30.0, 180.0, 30.0, 180.0, 90.0, 120.0, 90.0}));
    EXPECT_EQ(ov_gui_cursor(gui, 50, 40), 0) << "the knob has left";
    EXPECT_EQ(ov_gui_cursor(gui, 150, 60), 2) << "and is here now";
    ov_gui_mouse(gui, OV_MOUSE_DOWN, 0, 1, 150, 60, 0);
    // 40 of 200 units is a fifth of 10, which takes the level from 5 to 7.
    ov_gui_mouse(gui, OV_MOUSE_DRAG, 0, 0, 150, 20, 0);
    ov_gui_mouse(gui, OV_MOUSE_UP, 0, 0, 150, 20, 0);
    EXPECT_NEAR(level(), 7, 1e-6) << "40 units up is a fifth of the range more";
}

// Records the renderer handlers that dispatch_mouse calls.
struct MouseRecorder {
    std::vector<std::string> calls;
    // Always three characters, shift, alt and command in that order, with a dash for each one not
    // held.
    std::string mods(orvane::gui::Modifiers m) {
        return std::string(m.shift ? "S" : "-") + (m.alt ? "O" : "-") + (m.command ? "C" : "-");
    }
    // The only handler that writes down y, so it is the one that would show swapped coordinates.
    // The casts drop fractions, which is enough for the whole numbers used here.
    void mouseDown(float x, float y, orvane::gui::Modifiers m, int clicks) {
        calls.push_back("down " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " +
                        mods(m) + " " + std::to_string(clicks));
    }
    void mouseDrag(float x, float, orvane::gui::Modifiers m) {
        calls.push_back("drag " + std::to_string(int(x)) + " " + mods(m));
    }
    void mouseUp(float x, float, orvane::gui::Modifiers m) {
        calls.push_back("up " + std::to_string(int(x)) + " " + mods(m));
    }
    void mouseMove(float x, float) { calls.push_back("move " + std::to_string(int(x))); }
    void mouseWheel(float x, float, float delta, orvane::gui::Modifiers m) {
        calls.push_back("wheel " + std::to_string(int(x)) + " " + std::to_string(int(delta)) + " " +
                        mods(m));
    }
};

TEST(GuiMouseEvents, KindsReachTheirHandlerAndModifierBitsUnpackInOrder) {
    struct Case {
        int kind, modifiers;
        const char* call;  // empty: no handler
    };
    // Bit 1 is shift, 2 is alt and 4 is command, so 5 reads as S-C. The bits 8 and 256 have no
    // meaning and must not disturb the other three. Kinds outside 0..4 reach no handler.
    const Case cases[] = {
        {0, 5, "down 3 4 S-C 2"},
        {0, 0, "down 3 4 --- 2"},
        {0, 2, "down 3 4 -O- 2"},
        {0, 7 | 8 | 256, "down 3 4 SOC 2"},
        {1, 1, "drag 3 S--"},
        {2, 4, "up 3 --C"},
        {3, 7, "move 3"},
        {4, 3, "wheel 3 -2 SO-"},
        {5, 0, ""},
        {7, 5, ""},
        {-1, 5, ""},
    };
    for (const Case& c : cases) {
        MouseRecorder recorder;
        // Clicks, x, y and wheel delta are 2, 3, 4 and -2, all different, so a mixed-up argument
        // shows in the recorded text.
        orvane_studio::cabi::dispatch_mouse(recorder, c.kind, c.modifiers, 2, 3, 4, -2);
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " mods " + std::to_string(c.modifiers));
        if (*c.call) {
            // Exactly one call, so a kind cannot run on into the next handler.
            ASSERT_EQ(recorder.calls.size(), 1u);
            EXPECT_EQ(recorder.calls[0], c.call);
        } else {
            EXPECT_TRUE(recorder.calls.empty());
        }
    }
}

TEST_F(GuiC, UnknownMouseKindsLeaveTheGuiAndTheEngineAlone) {
    ASSERT_EQ(load(guiProject(kPlainLayout)), std::nullopt);
    ov_gui_tick(gui, 0);
    // The frame has to be drawn first; otherwise the tick further down would still report the new
    // layout as not yet drawn.
    ASSERT_NE(ov_gui_render(gui, 60, 40), nullptr);
    ov_engine_set_param(engine, 0, 3);
    // The two positions lie on the rectangle and inside the group, so the events would have layers
    // to hit if they were passed on.
    for (int kind : {7, -1, 1000})
        for (float x : {15.0f, 70.0f}) ov_gui_mouse(gui, kind, 5, 1, x, 30, 1);
    EXPECT_FALSE(ov_gui_tick(gui, 0)) << "no redraw asked for";
    EXPECT_EQ(level(), 3);
    EXPECT_EQ(take(ov_gui_take_request(gui)), std::nullopt);
    EXPECT_EQ(ov_gui_cursor(gui, 15, 30), 0) << "a plain rect shows the arrow";
}

TEST_F(GuiC, ControlsEditTheEngineAndAskForMenusThroughRequests) {
    // The knob and the two buttons do not overlap, so each click below reaches just one of them.
    const Json layout = {
        {"size", {200, 100}},
        {"layers",
         {{{"type", "knob"}, {"param", "level"}, {"x", 0}, {"y", 0}, {"w", 60}, {"h", 60}},
          {{"type", "presetButton"},
           {"action", "menu"},
           {"x", 100},
           {"y", 0},
           {"w", 40},
           {"h", 20}},
          {{"type", "presetButton"},
           {"action", "next"},
           {"x", 150},
           {"y", 0},
           {"w", 40},
           {"h", 20}}}}};
    ASSERT_EQ(load(guiProject(layout)), std::nullopt);
    ov_gui_tick(gui, 0);
    EXPECT_EQ(ov_gui_cursor(gui, 30, 30), 2) << "a knob drags up and down";

    // 100 units up at the default drag length of 200 is half the range.
    ov_gui_mouse(gui, OV_MOUSE_DOWN, 0, 1, 30, 30, 0);
    // The pointer ends at y -70, outside the layout, and the knob still follows it.
    ov_gui_mouse(gui, OV_MOUSE_DRAG, 0, 0, 30, -70, 0);
    ov_gui_mouse(gui, OV_MOUSE_UP, 0, 0, 30, -70, 0);
    EXPECT_NEAR(level(), 5, 1e-9);
    // With shift (modifier bit 1) the same move is a fifth of that.
    ov_gui_mouse(gui, OV_MOUSE_DOWN, OV_MOD_SHIFT, 1, 30, 30, 0);
    ov_gui_mouse(gui, OV_MOUSE_DRAG, OV_MOD_SHIFT, 0, 30, -70, 0);
    ov_gui_mouse(gui, OV_MOUSE_UP, OV_MOD_SHIFT, 0, 30, -70, 0);
    // A fifth of the 5 gained before is 1, added to the level of 5.
    EXPECT_NEAR(level(), 6, 1e-6);
    EXPECT_TRUE(ov_gui_tick(gui, 0.016)) << "the knob redraws at its new value";

    // The menu button asks the page for the preset menu; "next" loads the first preset.
    ov_gui_mouse(gui, OV_MOUSE_DOWN, 0, 1, 120, 10, 0);
    ov_gui_mouse(gui, OV_MOUSE_UP, 0, 0, 120, 10, 0);
    const std::optional<std::string> request = take(ov_gui_take_request(gui));
    ASSERT_TRUE(request);
    const Json menu = Json::parse(*request);
    EXPECT_EQ(menu["type"], "menu");
    EXPECT_EQ(menu["presets"].size(), 2u);
    EXPECT_EQ(menu["presets"][1]["name"], "High");
    // The level of 6 matches neither Low at 2 nor High at 9 and nothing was selected, so no preset
    // is current and next starts with the first.
    ov_gui_mouse(gui, OV_MOUSE_DOWN, 0, 1, 170, 10, 0);
    ov_gui_mouse(gui, OV_MOUSE_UP, 0, 0, 170, 10, 0);
    EXPECT_EQ(level(), 2) << "the first preset, Low";
}

TEST_F(GuiC, LayoutGeneratorsAnswerJsonOrNull) {
    const std::string project = guiProject(kPlainLayout);
    const orvane::Project parsed = orvane_studio::cabi::project_from_text(project.c_str(), "");
    // The expected text comes from the renderer's own generator, so this checks the conversion
    // through C and not the layout itself.
    EXPECT_EQ(take(ov_gui_control_cell(project.c_str(), nullptr, "level", 104)),
              orvane::gui::Gui::controlCell(parsed.parameters[0], 104).dump());
    EXPECT_EQ(take(ov_gui_control_cell(project.c_str(), "", "nope", 104)), std::nullopt);
    EXPECT_EQ(take(ov_gui_control_cell("not json", nullptr, "level", 104)), std::nullopt);
    // Without its opening brace the project is no longer valid JSON.
    EXPECT_EQ(take(ov_gui_control_cell(guiProject(kPlainLayout).substr(1).c_str(), nullptr, "level",
                                       104)),
              std::nullopt);

    EXPECT_EQ(take(ov_gui_default_layout(project.c_str(), nullptr)),
              orvane::gui::Gui::defaultLayout(parsed).dump());
    EXPECT_EQ(take(ov_gui_default_layout("[1, 2", nullptr)), std::nullopt);
    // This one is valid JSON but no project the reader accepts. Unlike ov_gui_load, the generators
    // give no reason: every failure is the same null.
    EXPECT_EQ(take(ov_gui_default_layout(R"({"orvane": 7})", nullptr)), std::nullopt);
}

TEST(GuiImageSize, MeasuresPicturesAndRefusesWhatIsNone) {
    orvane::testing::TempFolder folder;
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20"/>)";
    const std::string path = folder.write("pic.svg", std::vector<uint8_t>(svg.begin(), svg.end()));
    // Start values that no picture has show that a successful call really writes both sizes.
    float w = -1, h = -1;
    EXPECT_TRUE(ov_gui_image_size(path.c_str(), &w, &h));
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    // The name says PNG but the content is two letters, so the answer has to come from the bytes.
    const std::string text = folder.write("note.png", std::vector<uint8_t>{'h', 'i'});
    EXPECT_FALSE(ov_gui_image_size(text.c_str(), &w, &h));
    EXPECT_FALSE(ov_gui_image_size(folder.file("missing.png").c_str(), &w, &h));
}

TEST(GuiHandles, DestroyAcceptsNullAndEachHandleHasItsOwnPresets) {
    ov_gui_destroy(nullptr);
    ov_engine* engine = ov_engine_create();
    // Two handles may share one engine: each has its own host and preset list, while parameter
    // changes from either reach the same engine.
    ov_gui* a = ov_gui_create(engine);
    ov_gui* b = ov_gui_create(engine);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(take(ov_engine_load(engine, guiProject(kPlainLayout).c_str(), nullptr)),
              std::nullopt);
    ASSERT_EQ(take(ov_gui_load(a, guiProject(kPlainLayout).c_str(), nullptr)), std::nullopt);
    // Only a has loaded a project, so index 1 is outside b's empty list and nothing is written.
    ov_gui_preset_load(b, 1);
    EXPECT_EQ(ov_engine_param(engine, 0), 0) << "b has no presets";
    ov_gui_preset_load(a, 1);
    EXPECT_EQ(ov_engine_param(engine, 0), 9);
    // Both handles go before the engine they point to; their order between themselves does not
    // matter.
    ov_gui_destroy(a);
    ov_gui_destroy(b);
    ov_engine_destroy(engine);
}

}  // namespace
