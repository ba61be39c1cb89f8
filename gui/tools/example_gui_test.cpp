// The bundled instrument has no "gui" section: it gets the generated layout, and dragging that
// layout's first knob edits the first parameter of the engine.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/project/project.h"
#include "gui/gui.h"
#include "gui/tools/engine_gui_host.h"

namespace orvane::gui {
namespace {

TEST(ExampleGui, TheInstrumentsGeneratedLayoutAnswersADragOnItsFirstKnob) {
    const Project project = Project::load(std::string(ORVANE_EXAMPLES_DIR) + "/instrument");
    ASSERT_TRUE(project.gui.empty()) << "the example relies on the generated layout";
    Engine engine;
    engine.load(project);
    EngineGuiHost host(engine);
    Gui gui(host);
    gui.load(project);
    gui.tick(0);
    ASSERT_NE(gui.render(static_cast<int>(gui.designWidth()), static_cast<int>(gui.designHeight())),
              nullptr);

    // The first knob of the layout, found by the cursor it shows: the middle of the leftmost
    // column of points where the cursor is the vertical drag.
    float x = -1, y = -1;
    for (float px = 0; px < gui.designWidth() && x < 0; px += 2) {
        float top = -1, bottom = -1;
        for (float py = 0; py < gui.designHeight(); py += 2) {
            if (gui.cursorAt(px, py) != 2) continue;
            if (top < 0) top = py;
            bottom = py;
        }
        if (top >= 0) {
            x = px + 10;
            y = (top + bottom) / 2;
        }
    }
    ASSERT_GE(x, 0) << "no knob in the generated layout";

    const ParameterSpec& first = project.parameters.at(0);
    const double before = engine.parameter(0);
    EXPECT_DOUBLE_EQ(before, first.defaultValue);
    gui.mouseDown(x, y, {}, 1);
    gui.mouseDrag(x, y - 40, {});
    gui.mouseUp(x, y - 40, {});
    EXPECT_GT(engine.parameter(0), before) << "dragging up raises the first control";
    for (size_t i = 1; i < project.parameters.size(); ++i)
        EXPECT_DOUBLE_EQ(engine.parameter(static_cast<int>(i)), project.parameters[i].defaultValue)
            << project.parameters[i].id << " is left alone";
    EXPECT_TRUE(gui.tick(0.016)) << "the knob redraws at its new value";
}

}  // namespace
}  // namespace orvane::gui
