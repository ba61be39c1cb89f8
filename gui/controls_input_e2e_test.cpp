// Mouse input end to end, through the public Gui, on controls made by their own builders
// (knob, slider, button, switch, menu, number and the xy pad's background). Where a builder is
// not part of this build yet the load fails with "not available in this build yet" and the test
// is skipped with that message; once the builders are in, every test here runs.
#include <gtest/gtest.h>

#include "gui/gui.h"
#include "gui/testing/gui_fixture.h"

namespace orvane::gui {
namespace {

using namespace testing;  // the renderer's test helpers
using Calls = std::vector<std::string>;

class ControlsInput : public ::testing::Test {
protected:
    RecordingHost host;
    Gui gui{host};
    int gain = host.addParam(makeParam("gain", 0, 1, 0.25));
    int mode = host.addParam(makeChoiceParam("mode", {"A", "B", "C"}));
    int pan = host.addParam(makeParam("pan", -1, 1, 0));

    // Loads 400 x 300 with these layers and ticks once; false when a builder is missing.
    bool load(const std::string& layers) {
        const std::string error = errorOf(
            [&] { gui.load(projectWithGui(R"({"size": [400, 300], "layers": )" + layers + "}")); });
        if (error.find("not available in this build yet") != std::string::npos) {
            skipped = error;
            return false;
        }
        EXPECT_EQ(error, "no error");
        gui.tick(0);
        host.recordOnly = {"beginEdit", "performEdit", "endEdit", "choiceMenu", "presetAction"};
        host.calls.clear();
        return true;
    }
    Calls take() { return std::exchange(host.calls, {}); }
    std::string skipped;
};

#define LOAD_OR_SKIP(layers) \
    if (!load(layers)) GTEST_SKIP() << skipped

TEST_F(ControlsInput, KnobDragsUnderALabelWithAndWithoutShift) {
    LOAD_OR_SKIP(R"([{"type": "knob", "param": "gain", "x": 100, "y": 100, "w": 60, "h": 60},
                     {"type": "label", "param": "gain", "x": 100, "y": 100, "w": 60, "h": 60}])");
    EXPECT_EQ(gui.cursorAt(130, 130), 2);
    gui.mouseDown(130, 130, {}, 1);
    gui.mouseDrag(130, 30, {});
    gui.mouseUp(130, 30, {});
    host.values[gain] = 0.25;
    gui.mouseDown(130, 130, {}, 1);
    gui.mouseDrag(130, 30, {true, false, false});
    gui.mouseUp(130, 30, {});
    gui.mouseDown(130, 130, {false, true, false}, 1);
    gui.mouseUp(130, 130, {});
    EXPECT_EQ(take(), Calls({"beginEdit 0", "performEdit 0 0.75", "endEdit 0", "beginEdit 0",
                             "performEdit 0 0.35", "endEdit 0", "beginEdit 0", "performEdit 0 0.25",
                             "endEdit 0"}));
}

TEST_F(ControlsInput, SlidersButtonsAndSwitches) {
    LOAD_OR_SKIP(R"([{"type": "slider", "param": "gain", "w": 200, "h": 20},
                     {"type": "button", "param": "gain", "mode": "momentary", "y": 50,
                      "w": 50, "h": 20},
                     {"type": "switch", "param": "mode", "y": 100, "w": 50, "h": 20}])");
    EXPECT_EQ(gui.cursorAt(100, 10), 3);
    EXPECT_EQ(gui.cursorAt(25, 60), 1);
    gui.mouseDown(50, 10, {}, 1);
    gui.mouseDrag(150, 200, {});
    gui.mouseUp(0, 0, {});
    gui.mouseDown(25, 60, {}, 1);
    gui.mouseUp(300, 300, {});
    gui.mouseDown(25, 110, {}, 2);
    gui.mouseUp(25, 110, {});
    EXPECT_EQ(take(), Calls({"beginEdit 0", "performEdit 0 0.25", "performEdit 0 0.75", "endEdit 0",
                             "beginEdit 0", "performEdit 0 1", "performEdit 0 0", "endEdit 0",
                             "beginEdit 1", "performEdit 1 1", "endEdit 1"}));
}

TEST_F(ControlsInput, MenusOpenTheChoicesAndTakeTheWheelNumbersReset) {
    LOAD_OR_SKIP(R"([{"type": "menu", "param": "mode", "x": 10, "y": 20, "w": 100, "h": 30},
                     {"type": "number", "param": "gain", "x": 10, "y": 100, "w": 60, "h": 20}])");
    gui.mouseDown(50, 30, {}, 1);
    gui.mouseUp(50, 30, {});
    gui.mouseWheel(50, 30, -1, {});
    gui.mouseWheel(50, 30, 1, {});
    host.values[gain] = 0.9;
    gui.mouseDown(20, 110, {}, 2);
    gui.mouseUp(20, 110, {});
    EXPECT_EQ(take(), Calls({"choiceMenu 1 10 20 100 30", "beginEdit 1", "performEdit 1 0",
                             "endEdit 1", "beginEdit 1", "performEdit 1 1", "endEdit 1",
                             "beginEdit 0", "performEdit 0 0.25", "endEdit 0"}));
}

TEST_F(ControlsInput, PadHandleFollowsTheDrag) {
    LOAD_OR_SKIP(R"([{"type": "xy", "paramX": "gain", "paramY": "pan", "w": 200, "h": 100}])");
    EXPECT_EQ(gui.cursorAt(100, 50), 4);
    gui.mouseDown(50, 25, {}, 1);
    gui.mouseDrag(150, 75, {});
    gui.mouseUp(150, 75, {});
    EXPECT_EQ(take(),
              Calls({"beginEdit 0", "beginEdit 2", "performEdit 0 0.25", "performEdit 2 0.5",
                     "performEdit 0 0.75", "performEdit 2 -0.5", "endEdit 0", "endEdit 2"}));
    gui.tick(0);
    const auto boxes = gui.layerBoxes();
    ASSERT_EQ(boxes.size(), 1u) << "the default handle is the pad's own part";
    // The handle sits at (150, 75) and takes no input of its own: the press there is the pad's.
    EXPECT_EQ(gui.cursorAt(150, 75), 4);
}

}  // namespace
}  // namespace orvane::gui
