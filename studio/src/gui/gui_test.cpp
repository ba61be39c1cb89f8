// The owner of a GUI handle and the layout generators, with the NUL-byte rule.
#include "studio/src/gui/gui.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "studio/src/engine/engine.h"
#include "studio/src/engine/testing/projects.h"

namespace orvane_studio::gui {
namespace {

// The tests append the position of the byte, counted from 0.
const std::string kNul = "nul byte found in provided data at position: ";

TEST(GuiOwner, LoadsLayoutsAndRefusesTextsWithNulBytes) {
    engine::Engine engine;
    std::optional<Gui> gui = Gui::create(engine.handle());
    ASSERT_TRUE(gui);
    const std::string json = engine::testing::project();
    EXPECT_EQ(gui->load(json, ""), std::nullopt);
    float w = 0, h = 0;
    ov_gui_design_size(gui->handle(), &w, &h);
    // The size comes from the loaded layout, so it shows that the load took effect.
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);

    // The explicit length keeps the NUL in the string; a bare literal would end before it. Here it
    // follows "{", at position 1.
    EXPECT_EQ(gui->load(std::string("{\0", 2), ""), kNul + "1");
    // "dir" fills positions 0 to 2, so the NUL is at 3.
    EXPECT_EQ(gui->load(json, std::string("dir\0", 4)), kNul + "3");
    EXPECT_EQ(gui->load(std::string("\0", 1), std::string("\0", 1)), kNul + "0")
        << "the project text is looked at first";
    const std::optional<std::string> bad = gui->load("[", "");
    ASSERT_TRUE(bad);
    // rfind with position 0 can match only at the start, which makes this a prefix test; the
    // parser's own wording after it is left open.
    EXPECT_EQ(bad->rfind("project.json is not valid JSON: ", 0), 0u);

    // Moving keeps one owner of the handle.
    Gui moved = std::move(*gui);
    // The emptied object is destroyed first, so if it still held the handle, the load below would
    // run on a destroyed GUI.
    gui.reset();
    EXPECT_EQ(moved.load(json, ""), std::nullopt);
}

TEST(LayoutGenerators, AnswerJsonTextOrNone) {
    const std::string json = engine::testing::project();
    const std::optional<std::string> cell = control_cell(json, "", "drive", 104);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(nlohmann::json::parse(*cell, nullptr, false).is_discarded());
    EXPECT_EQ(control_cell(json, "", "nope", 104), std::nullopt);
    EXPECT_EQ(control_cell("not json", "", "drive", 104), std::nullopt);
    // Cut at its NUL this id would be the known "drive", so an answer of none shows that the byte
    // is refused, not ignored.
    EXPECT_EQ(control_cell(json, "", std::string("drive\0", 6), 104), std::nullopt);
    EXPECT_EQ(control_cell(json, std::string("\0", 1), "drive", 104), std::nullopt);

    const std::optional<std::string> layout = default_layout(json, "");
    ASSERT_TRUE(layout);
    EXPECT_TRUE(nlohmann::json::parse(*layout).contains("layers"));
    EXPECT_EQ(default_layout("{", ""), std::nullopt);
    // The part before the NUL is a project that loads, so the byte alone causes the failure.
    EXPECT_EQ(default_layout(json + std::string("\0", 1), ""), std::nullopt);
}

}  // namespace
}  // namespace orvane_studio::gui
