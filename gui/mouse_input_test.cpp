// Mouse input and hit testing, as the exact list of host calls per gesture. The layouts are
// plain rectangles whose control fields are set here, so the input rules are tested apart from
// the controls' drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "gui/gui_impl.h"
#include "gui/testing/gui_fixture.h"

namespace orvane::gui {
namespace {

using namespace testing;  // the renderer's test helpers
using Calls = std::vector<std::string>;

// A recording host whose modal calls can run something (a reload) before they return.
class ModalHost : public RecordingHost {
public:
    // Runs after the call has been recorded and before it returns to the Gui, which is still
    // inside mouseDown at that moment. An empty function is skipped, so by default the host
    // behaves like a plain RecordingHost.
    std::function<void()> duringModal;
    void presetAction(const std::string& action, float x, float y, float w, float h) override {
        RecordingHost::presetAction(action, x, y, w, h);
        if (duringModal) duringModal();
    }
    void choiceMenu(int index, float x, float y, float w, float h) override {
        RecordingHost::choiceMenu(index, x, y, w, h);
        if (duringModal) duringModal();
    }
};

class MouseInput : public ::testing::Test {
protected:
    // The host must be declared before the Gui, which keeps using it: members are destroyed in
    // reverse order, and a Gui that dies with a gesture open still calls endEdit on its host.
    ModalHost host;
    Gui::Impl gui{host};
    // Parameter indices, filled in by SetUp. The expected strings spell them as numbers: gain is
    // 0, freq 1, mode 2 and pan 3.
    int gain = -1, freq = -1, mode = -1, pan = -1;

    // The order of the addParam calls fixes those indices, so a new parameter has to go last or
    // the expected call strings shift.
    void SetUp() override {
        gain = host.addParam(makeParam("gain", 0, 1, 0.25));
        ParameterSpec f = makeParam("freq", 20, 20000, 1000);
        // With a log taper the middle of the range is the geometric mean: sqrt(20 x 20000) =
        // 632.456, the value that the slider and pad tests expect at half way.
        f.taper = ParameterSpec::TaperLog;
        freq = host.addParam(f);
        mode = host.addParam(makeChoiceParam("mode", {"A", "B", "C"}));
        pan = host.addParam(makeParam("pan", -1, 1, 0));
    }

    // Loads 400 x 300 of rectangles (layers "[...]"), ticks once so that every layer has its
    // world transform, and records only the calls that edit or ask the host for something.
    void load(const std::string& layers) {
        // The layers text is pasted into the JSON unchecked, so it must be a complete array.
        // Parameter values belong to the host and outlive a load, which is why tests that load or
        // drag repeatedly set them again.
        gui.load(projectWithGui(R"({"size": [400, 300], "layers": )" + layers + "}"));
        gui.tick(0);
        // Clearing comes after the load and the tick, so a test starts with an empty list whatever
        // those two asked of the host.
        host.calls.clear();
        host.recordOnly = {"beginEdit", "performEdit", "endEdit", "choiceMenu", "presetAction"};
    }
    // An index past the end throws instead of reading a stray pointer. The reference is good until
    // the next successful load, which replaces the whole tree.
    Layer& top(size_t i) { return *gui.root->children.at(i); }
    // Turns a plain layer into a control of `kind` on `param`.
    Layer& control(Layer& layer, ControlKind kind, int param) {
        // Changes just the fields that the input code reads. A pad needs its paramY set
        // separately, and a slider or button its own flags.
        layer.kind = kind;
        layer.param = param;
        return layer;
    }
    // Empties the list as it returns it, so each expectation covers the calls made since the
    // previous take().
    Calls take() { return std::exchange(host.calls, {}); }
    void click(float x, float y, Modifiers mods = {}, int clicks = 1) {
        gui.mouseDown(x, y, mods, clicks);
        gui.mouseUp();
    }
};

// The flags are positional, in the order shift, alt, command.
constexpr Modifiers kShift{true, false, false};
constexpr Modifiers kAlt{false, true, false};
constexpr Modifiers kCommand{false, false, true};

// One knob at (100, 100), 60 x 60.
constexpr const char* kOneBox = R"([{"type": "rect", "x": 100, "y": 100, "w": 60, "h": 60}])";

// A full range takes 200 units of travel, so 100 up from 0.25 adds 0.5 and gives 0.75. With shift
// the same path adds 0.5 / 5 = 0.1 and gives 0.35.
TEST_F(MouseInput, KnobDragHundredUnitsUpIsHalfTheRangeAndAFifthOfThatWithShift) {
    load(kOneBox);
    control(top(0), ControlKind::Knob, gain);
    gui.mouseDown(130, 130, {}, 1);
    EXPECT_EQ(take(), Calls({"beginEdit 0"})) << "a knob does not change at the press";
    gui.mouseDrag(130, 30, {});
    gui.mouseUp();
    EXPECT_EQ(take(), Calls({"performEdit 0 0.75", "endEdit 0"}));

    // The drag before left 0.75 in the host, and a knob starts from the host's current value.
    host.values[gain] = 0.25;
    gui.mouseDown(130, 130, {}, 1);
    gui.mouseDrag(130, 30, kShift);
    gui.mouseUp();
    EXPECT_EQ(take(), Calls({"beginEdit 0", "performEdit 0 0.35", "endEdit 0"}));

    // Fine moves add up: each shifted event re-anchors before the edit.
    host.values[gain] = 0.25;
    // Two shifted moves of 50 units add 0.05 each, the second measured from where the first ended:
    // 0.25, 0.3, 0.35.
    gui.mouseDown(130, 130, {}, 1);
    gui.mouseDrag(130, 80, kShift);
    gui.mouseDrag(130, 30, kShift);
    gui.mouseUp();
    EXPECT_EQ(take(),
              Calls({"beginEdit 0", "performEdit 0 0.3", "performEdit 0 0.35", "endEdit 0"}));
}

// Overshoot must not be stored up. The first drag asks for 0.8 + 0.5 = 1.3 and is clamped to 1
// with the anchor now at y = 30, so coming back to y = 50 gives 1 - 0.1 = 0.9. With the anchor
// left at y = 130 the sum would be 0.8 + 0.4 = 1.2, and the knob would seem stuck at its top.
TEST_F(MouseInput, KnobTurnsBackAtOnceAfterPassingItsTop) {
    load(kOneBox);
    control(top(0), ControlKind::Knob, gain);
    host.values[gain] = 0.8;
    gui.mouseDown(130, 130, {}, 1);
    gui.mouseDrag(130, 30, {});  // n 1.3: clamped, the anchor moves to the top
    gui.mouseDrag(130, 50, {});  // 20 down from the new anchor
    gui.mouseDrag(130, 50, {});  // no movement still edits
    gui.mouseUp();
    EXPECT_EQ(take(), Calls({"beginEdit 0", "performEdit 0 1", "performEdit 0 0.9",
                             "performEdit 0 0.9", "endEdit 0"}));
}

TEST_F(MouseInput, AnUnusableDragLengthOrPointNeverReachesPerformEdit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Zero, negative, NaN and infinite lengths all have to end in the default one, where 100 units
    // up turns 0.25 into 0.75.
    for (const float length : {0.0f, -50.0f, nan, inf}) {
        SCOPED_TRACE(length);
        // Each round loads afresh and sets the value again, because the round before ended at
        // 0.75.
        load(kOneBox);
        control(top(0), ControlKind::Number, gain).drag = length;
        host.values[gain] = 0.25;
        gui.mouseDown(130, 130, {}, 1);
        gui.mouseDrag(130, 30, {});
        // The two events with a non-finite coordinate make no edit and must leave the anchor alone
        // too. The infinite one carries shift, which normally re-anchors; had it done so, the next
        // drag could not give 0.75 again. Four drags therefore make two edits.
        gui.mouseDrag(nan, 30, {});
        gui.mouseDrag(130, inf, kShift);
        gui.mouseDrag(130, 30, {});
        gui.mouseUp();
        EXPECT_EQ(take(),
                  Calls({"beginEdit 0", "performEdit 0 0.75", "performEdit 0 0.75", "endEdit 0"}))
            << "such a control drags over the default length";
    }
    load(kOneBox);
    control(top(0), ControlKind::Slider, gain);
    // A slider does jump at the press: y = 130 is half way up the box from 160 to 100, hence the
    // single 0.5. The NaN drag and the NaN wheel step after it add nothing.
    gui.mouseDown(130, 130, {}, 1);
    gui.mouseDrag(nan, nan, {});
    gui.mouseUp();
    gui.mouseWheel(130, 130, nan, {});
    EXPECT_EQ(take(), Calls({"beginEdit 0", "performEdit 0 0.5", "endEdit 0"}));
}

TEST_F(MouseInput, DoubleClickAltAndCommandResetKnobsSlidersAndNumbers) {
    load(kOneBox);
    control(top(0), ControlKind::Knob, gain);
    // The value differs from the default of 0.25, so the reset is a real change. The first click
    // opens and closes an edit without changing anything; the press with a click count of 2
    // performs the reset.
    host.values[gain] = 0.6;
    gui.mouseDown(130, 130, {}, 1);
    gui.mouseUp();
    gui.mouseDown(130, 130, {}, 2);
    gui.mouseUp();
    EXPECT_EQ(take(), Calls({"beginEdit 0", "endEdit 0", "beginEdit 0", "performEdit 0 0.25",
                             "endEdit 0"}));
    // A reset opens no drag: later drags do nothing.
    for (const Modifiers mods : {kAlt, kCommand}) {
        for (const ControlKind kind : {ControlKind::Slider, ControlKind::Number}) {
            control(top(0), kind, gain);
            // The press is one unit below the top edge, where a jump to the pointer would give
            // (160 - 101) / 60, about 0.98. Getting 0.25 shows that the reset is decided before
            // the slider looks at the position.
            gui.mouseDown(130, 101, mods, 1);
            gui.mouseDrag(130, 50, {});
            gui.mouseUp();
            EXPECT_EQ(take(), Calls({"beginEdit 0", "performEdit 0 0.25", "endEdit 0"}))
                << "a slider reset does not jump to the pointer";
        }
    }
}

TEST_F(MouseInput, TogglesStepAndMomentaryButtonsHoldTheirMaximum) {
    load(R"([{"type": "rect", "w": 50, "h": 50}, {"type": "rect", "x": 100, "w": 50, "h": 50},
             {"type": "rect", "x": 200, "w": 50, "h": 50}])");
    control(top(0), ControlKind::Button, mode);
    control(top(1), ControlKind::Button, gain);
    control(top(2), ControlKind::Button, gain).momentary = true;
    // The choice has the values 0 to 2, so three clicks from A step to 1, then 2, then wrap to 0.
    // Neither alt nor a double click turns a button press into a reset.
    click(25, 25);
    click(25, 25, kAlt);  // alt acts as a plain click on a button
    click(25, 25, {}, 2);
    EXPECT_EQ(take(), Calls({"beginEdit 2", "performEdit 2 1", "endEdit 2", "beginEdit 2",
                             "performEdit 2 2", "endEdit 2", "beginEdit 2", "performEdit 2 0",
                             "endEdit 2"}));
    // A two-state button compares with the middle of the range: 0.49 counts as off and goes to 1,
    // while 0.5 counts as on and goes to 0.
    host.values[gain] = 0.49;
    click(125, 25, kCommand);
    host.values[gain] = 0.5;
    click(125, 25);
    EXPECT_EQ(take(), Calls({"beginEdit 0", "performEdit 0 1", "endEdit 0", "beginEdit 0",
                             "performEdit 0 0", "endEdit 0"}));
    // The press sends the maximum and leaves the edit open. Dragging away changes nothing, and the
    // release sends the minimum and closes the edit wherever the pointer is by then.
    gui.mouseDown(225, 25, {}, 1);
    gui.mouseDrag(225, 200, {});
    EXPECT_EQ(take(), Calls({"beginEdit 0", "performEdit 0 1"}));
    gui.mouseUp();  // far outside the button
    EXPECT_EQ(take(), Calls({"performEdit 0 0", "endEdit 0"}));
    gui.mouseUp();
    EXPECT_EQ(take(), Calls()) << "a release without a press does nothing";
}

// A slider's value comes from the pointer's absolute place in the box, not from the distance
// moved, so there is no anchor for shift to slow down. On the vertical one y = 200 is 0, y = 150
// is 0.5 and y = 100 is 1.
TEST_F(MouseInput, SlidersFollowThePointerAlongTheirAxis) {
    load(R"([{"type": "rect", "x": 100, "y": 100, "w": 20, "h": 100},
             {"type": "rect", "x": 200, "y": 0, "w": 100, "h": 20}])");
    Layer& vertical = control(top(0), ControlKind::Slider, freq);
    control(top(1), ControlKind::Slider, gain).vertical = false;
    // Vertical is the default, on which the other slider tests rely when they leave the flag
    // alone.
    ASSERT_TRUE(vertical.vertical);
    gui.mouseDown(110, 200, {}, 1);   // bottom edge
    gui.mouseDrag(110, 100, kShift);  // top edge; the shift plays no part
    gui.mouseDrag(110, 150, {});
    gui.mouseDrag(110, 400, {});  // far below: clamped
    gui.mouseUp();
    const Calls calls = take();
    // Stops the test here if the count is off, since the lines below index into the list. The six
    // are one begin, four edits (the press and three drags) and one end.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[1], "performEdit 1 20");
    EXPECT_EQ(calls[2], "performEdit 1 20000");
    EXPECT_EQ(calls[3], "performEdit 1 632.456") << "half way up a log taper";
    EXPECT_EQ(calls[4], "performEdit 1 20");
    // The horizontal box starts at x = 200 and is 100 wide, so x = 225 is a quarter of the way.
    gui.mouseDown(225, 10, {}, 1);
    gui.mouseUp();
    EXPECT_EQ(take(), Calls({"beginEdit 0", "performEdit 0 0.25", "endEdit 0"}));
}

TEST_F(MouseInput, HitTestingSkipsDecorationsHiddenParentsAndFlatLayers) {
    // The first two boxes overlap from x = 50 to 100, and the label covers both from above. The
    // children of the two groups give no size of their own and are expected to fill their group.
    load(R"([{"type": "rect", "w": 100, "h": 100},
             {"type": "rect", "x": 50, "w": 100, "h": 100},
             {"type": "label", "param": "gain", "w": 150, "h": 100},
             {"type": "group", "y": 150, "w": 100, "h": 100, "visible": false,
              "children": [{"type": "rect"}]},
             {"type": "group", "x": 150, "y": 150, "w": 100, "h": 100, "opacity": 0,
              "children": [{"type": "rect"}]},
             {"type": "rect", "x": 300, "y": 150, "w": 50, "h": 50, "scale": 0}])");
    control(top(0), ControlKind::Knob, gain);
    control(top(1), ControlKind::Knob, freq);
    control(*top(3).children[0], ControlKind::Knob, gain);
    control(*top(4).children[0], ControlKind::Knob, gain);
    control(top(5), ControlKind::Knob, gain);
    gui.tick(0);
    EXPECT_EQ(gui.hitTest(*gui.root, 25, 50), &top(0)) << "through the label";
    EXPECT_EQ(gui.hitTest(*gui.root, 75, 50), &top(1)) << "the later sibling is on top";
    EXPECT_EQ(gui.hitTest(*gui.root, 150, 100), &top(1)) << "edges belong to the box";
    EXPECT_EQ(gui.hitTest(*gui.root, 150.01f, 50), nullptr);
    EXPECT_EQ(gui.hitTest(*gui.root, 50, 200), nullptr) << "hidden parent";
    EXPECT_EQ(gui.hitTest(*gui.root, 200, 200), nullptr) << "parent at opacity 0";
    EXPECT_EQ(gui.hitTest(*gui.root, 325, 175), nullptr) << "scaled to nothing";
    // No tick runs between this line and the hit test, so visibility is read at the moment of the
    // test, and the child must have got its transform while its parent was still hidden.
    top(3).visible = true;
    EXPECT_EQ(gui.hitTest(*gui.root, 50, 200), top(3).children[0].get());
    // The group spans y = 150 to 250, so this press lies exactly on its bottom edge and still
    // reaches the knob.
    gui.mouseDown(50, 250, {}, 1);
    gui.mouseUp();
    EXPECT_EQ(take(), Calls({"beginEdit 0", "endEdit 0"}));
}

TEST_F(MouseInput, HitTestingUsesTheDrawnTransform) {
    // A 100 x 20 bar turned 90 degrees about its centre stands from (40, 10) to (60, 110).
    load(R"([{"type": "rect", "x": 0, "y": 50, "w": 100, "h": 20, "rotation": 90}])");
    control(top(0), ControlKind::Slider, gain).vertical = false;
    gui.tick(0);
    // This point is inside the turned bar but above the unturned one, which starts at y = 50. The
    // next point is the reverse case: inside the unturned box, left of the turned bar.
    EXPECT_EQ(gui.hitTest(*gui.root, 50, 15), &top(0));
    EXPECT_EQ(gui.hitTest(*gui.root, 20, 60), nullptr);
    // The turn carries the left end of the bar to the top, at y = 10, so y = 35 is (35 - 10) / 100
    // = 0.25 along it. The pointer must be taken back through the layer's transform before the
    // slider measures it.
    gui.mouseDown(50, 35, {}, 1);  // a quarter along the turned bar
    gui.mouseUp();
    EXPECT_EQ(take(), Calls({"beginEdit 0", "performEdit 0 0.25", "endEdit 0"}));
}

TEST_F(MouseInput, WheelStepsKnobsAndWalksMenusOneLabelAtATime) {
    load(R"([{"type": "rect", "w": 100, "h": 100}, {"type": "rect", "x": 100, "w": 100, "h": 100},
             {"type": "rect", "x": 200, "w": 100, "h": 100}])");
    control(top(0), ControlKind::Menu, mode);
    control(top(1), ControlKind::Knob, gain);
    Layer& pad = control(top(2), ControlKind::XY, gain);
    pad.paramY = pan;
    // On a menu just the sign of the wheel delta counts: 0.01 moves a whole label, and -7 below
    // moves one as well. The third step is already at the last label, where it stays without
    // wrapping but still makes an edit.
    for (int i = 0; i < 3; ++i) gui.mouseWheel(50, 50, 0.01f, {});
    EXPECT_EQ(take(), Calls({"beginEdit 2", "performEdit 2 1", "endEdit 2", "beginEdit 2",
                             "performEdit 2 2", "endEdit 2", "beginEdit 2", "performEdit 2 2",
                             "endEdit 2"}));
    gui.mouseWheel(50, 50, -7, {});
    EXPECT_EQ(take(), Calls({"beginEdit 2", "performEdit 2 1", "endEdit 2"}));
    // A knob moves by 0.01 for each unit of delta, so 5 takes 0.25 to 0.3. Shift divides that by
    // five here too, so -5 takes it to 0.29.
    gui.mouseWheel(150, 50, 5, {});
    gui.mouseWheel(150, 50, -5, kShift);
    EXPECT_EQ(take(), Calls({"beginEdit 0", "performEdit 0 0.3", "endEdit 0", "beginEdit 0",
                             "performEdit 0 0.29", "endEdit 0"}));
    gui.mouseWheel(250, 50, 1, {});
    control(top(2), ControlKind::Button, gain);
    gui.mouseWheel(250, 50, 1, {});
    EXPECT_EQ(take(), Calls()) << "pads and buttons ignore the wheel";
}

TEST_F(MouseInput, MenusAndPresetControlsAskTheHostAtTheirDrawnBox) {
    // The group draws 100 x 50 of content in a 200 x 100 box, a scale of 2. The menu's box on the
    // canvas is therefore 100 + 2 x 10 = 120, 50 + 2 x 10 = 70, 80 wide and 20 high, and the host
    // must get those numbers, not the layer's own.
    load(R"([{"type": "group", "x": 100, "y": 50, "w": 200, "h": 100, "content": [100, 50],
              "children": [{"type": "rect", "x": 10, "y": 10, "w": 40, "h": 10}]},
             {"type": "presetName", "x": 0, "y": 200, "w": 100, "h": 20},
             {"type": "presetButton", "action": "next", "x": 110, "y": 200, "w": 20, "h": 20},
             {"type": "presetButton", "action": "save", "x": 140, "y": 200, "w": 40, "h": 20}])");
    control(*top(0).children[0], ControlKind::Menu, mode);
    gui.tick(0);
    click(140, 80);
    // A preset name asks for its menu once, whatever the modifiers or the click count.
    click(10, 210, kAlt, 2);
    gui.mouseDown(120, 210, {}, 1);
    // 153 is 60 percent of 255. The action has already been sent at the press, and the dimming
    // lasts until the release.
    EXPECT_EQ(top(2).scene->opacity(), 153) << "dimmed while pressed";
    gui.mouseUp();
    gui.mouseDown(120, 210, {}, 2);
    gui.mouseUp();
    // No release is sent before the checks. "save" counts as modal, so the press itself has to
    // undo the dimming and forget the layer once the host returns; the late mouseUp at the end
    // then finds nothing to do.
    gui.mouseDown(150, 210, {}, 1);
    EXPECT_EQ(take(), Calls({"choiceMenu 2 120 70 80 20", "presetAction menu 0 200 100 20",
                             "presetAction next 110 200 20 20", "presetAction next 110 200 20 20",
                             "presetAction save 140 200 40 20"}));
    // Starts at 1 because layer 0 is the group, which is no preset control.
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(top(i).scene->opacity(), 255);
    EXPECT_EQ(gui.pressedPreset, nullptr) << "the modal dialog's release already ran";
    gui.mouseUp();
    EXPECT_EQ(take(), Calls());
}

TEST_F(MouseInput, SegmentedPressesPickTheCellUnderThePointer) {
    // The builder binds these layers to the parameter from the JSON, so control() is not needed.
    // The cells are 100 wide in the first layer and 30 high in the second.
    load(R"([{"type": "segmented", "param": "mode", "w": 300, "h": 30},
             {"type": "segmented", "param": "mode", "y": 100, "w": 30, "h": 90,
              "orientation": "vertical"}])");
    click(0, 15);
    click(150, 15, kAlt, 2);  // a reset gesture clicks as usual
    // 300 / 100 would be index 3, so the index has to be clamped to 2. In the vertical layer, y =
    // 189 is 89 / 30, which rounds down to 2.
    click(300, 30);           // the far edge is the last cell, not one past it
    click(15, 100);
    click(15, 189);
    EXPECT_EQ(take(), Calls({"beginEdit 2", "performEdit 2 0", "endEdit 2", "beginEdit 2",
                             "performEdit 2 1", "endEdit 2", "beginEdit 2", "performEdit 2 2",
                             "endEdit 2", "beginEdit 2", "performEdit 2 0", "endEdit 2",
                             "beginEdit 2", "performEdit 2 2", "endEdit 2"}));
}

TEST_F(MouseInput, PadsEditBothParametersDuringTheDrag) {
    load(R"([{"type": "rect", "w": 200, "h": 100}])");
    Layer& pad = control(top(0), ControlKind::XY, freq);
    pad.paramY = pan;
    // Both edits open before the first value is sent. Half way across gives 632.456 on the log
    // taper, and the top edge gives pan its maximum of 1.
    gui.mouseDown(100, 0, {}, 1);
    // x = 400 is clamped to the right edge, hence 20000. y = 75 is a quarter of the way up, so pan
    // becomes -1 + 0.25 x 2 = -0.5.
    gui.mouseDrag(400, 75, {});
    gui.mouseUp();
    EXPECT_EQ(take(),
              Calls({"beginEdit 1", "beginEdit 3", "performEdit 1 632.456", "performEdit 3 1",
                     "performEdit 1 20000", "performEdit 3 -0.5", "endEdit 1", "endEdit 3"}));
    host.values[freq] = 50;
    host.values[pan] = 0.3;
    // A reset handles one parameter after the other, each in a complete edit of its own, unlike
    // the drag with its two overlapping edits.
    click(10, 10, {}, 2);
    EXPECT_EQ(take(), Calls({"beginEdit 1", "performEdit 1 1000", "endEdit 1", "beginEdit 3",
                             "performEdit 3 0", "endEdit 3"}));
    // An index of -1 means that the axis has no parameter, and no call may carry it. The press at
    // half height gives pan 0; the alt click at y = 10 would give 0.8 by position, so its 0 comes
    // from the reset.
    pad.param = -1;  // a pad of "paramY" alone
    gui.mouseDown(10, 50, {}, 1);
    gui.mouseUp();
    click(10, 10, kAlt);
    EXPECT_EQ(take(), Calls({"beginEdit 3", "performEdit 3 0", "endEdit 3", "beginEdit 3",
                             "performEdit 3 0", "endEdit 3"}));
}

TEST_F(MouseInput, CursorsFollowTheControlKindAndThePressedLayerDuringADrag) {
    load(R"([{"type": "rect", "w": 100, "h": 100}, {"type": "rect", "x": 100, "w": 100, "h": 100},
             {"type": "rect", "x": 200, "w": 100, "h": 100}])");
    control(top(0), ControlKind::Slider, gain).vertical = false;
    control(top(1), ControlKind::XY, gain);
    control(top(2), ControlKind::Knob, gain);
    EXPECT_EQ(gui.cursorAt(50, 50), 3);
    EXPECT_EQ(gui.cursorAt(150, 50), 4);
    EXPECT_EQ(gui.cursorAt(250, 50), 2);
    EXPECT_EQ(gui.cursorAt(350, 50), 0);
    control(top(2), ControlKind::Button, gain);
    EXPECT_EQ(gui.cursorAt(250, 50), 1);
    gui.mouseDown(50, 50, {}, 1);
    // The point is over no layer, so the cursor can come from nothing but the pressed slider.
    // After the release the same point gives 0.
    EXPECT_EQ(gui.cursorAt(350, 250), 3) << "the pressed slider keeps its cursor";
    gui.mouseUp();
    EXPECT_EQ(gui.cursorAt(350, 250), 0);
}

TEST_F(MouseInput, APressWhileAGestureIsOpenEndsItFirst) {
    load(R"([{"type": "rect", "w": 100, "h": 100}, {"type": "rect", "x": 100, "w": 100, "h": 100},
             {"type": "presetButton", "action": "prev", "x": 200, "w": 50, "h": 50}])");
    control(top(0), ControlKind::Button, gain).momentary = true;
    control(top(1), ControlKind::Knob, freq);
    // There is no mouseUp in this test. The second press must first run the button's release,
    // which sends its minimum and endEdit, or the host would be left with an edit open and the
    // button held down. The third press closes the knob's edit in the same way.
    gui.mouseDown(50, 50, {}, 1);
    gui.mouseDown(150, 50, {}, 1);  // no release came for the button
    gui.mouseDown(225, 25, {}, 1);
    EXPECT_EQ(top(2).scene->opacity(), 153);
    gui.mouseDown(350, 250, {}, 1);  // over nothing: still ends the dimming
    EXPECT_EQ(take(), Calls({"beginEdit 0", "performEdit 0 1", "performEdit 0 0", "endEdit 0",
                             "beginEdit 1", "endEdit 1", "presetAction prev 200 0 50 50"}));
    EXPECT_EQ(top(2).scene->opacity(), 255);
}

TEST_F(MouseInput, AReloadDuringADragEndsTheGestureAndLaterEventsDoNothing) {
    load(R"([{"type": "rect", "w": 100, "h": 100}])");
    Layer& pad = control(top(0), ControlKind::XY, gain);
    pad.paramY = pan;
    gui.mouseDown(50, 50, {}, 1);
    // Drops the calls of the press, so the next expectation shows what the load alone does.
    take();
    // Calls the Gui directly because the fixture's load() would clear the two endEdit calls under
    // test. The pad reference is dead after this line.
    gui.load(projectWithGui(R"({"layers": []})"));
    EXPECT_EQ(take(), Calls({"endEdit 0", "endEdit 3"}));
    gui.mouseDrag(10, 10, {});
    gui.mouseUp();
    EXPECT_EQ(take(), Calls());
    // A failed load keeps the tree and the gesture.
    load(R"([{"type": "rect", "w": 100, "h": 100}])");
    control(top(0), ControlKind::Knob, gain);
    // The pad's press at half way left gain at 0.5 in the host.
    host.values[gain] = 0.25;
    gui.mouseDown(50, 50, {}, 1);
    // The unknown type makes the load fail after the press. No endEdit appears until the release,
    // and the 50 units of drag still count from the old anchor: 0.25 + 0.25 = 0.5.
    EXPECT_NE(errorOf([&] { gui.load(projectWithGui(R"({"layers": [{"type": "?"}]})")); }),
              "no error");
    gui.mouseDrag(50, 0, {});
    gui.mouseUp();
    EXPECT_EQ(take(), Calls({"beginEdit 0", "performEdit 0 0.5", "endEdit 0"}));
}

TEST(MouseInputLifetime, AGuiDestroyedDuringADragEndsTheGesture) {
    // Declared outside the inner block, so that it outlives the Gui and its list can be read after
    // the Gui's destructor has closed the edit.
    RecordingHost host;
    const int gain = host.addParam(makeParam("gain"));
    {
        Gui::Impl gui(host);
        gui.load(projectWithGui(R"({"layers": [{"type": "rect", "w": 50, "h": 50}]})"));
        gui.tick(0);
        gui.root->children[0]->kind = ControlKind::Slider;
        gui.root->children[0]->param = gain;
        // performEdit is left out of the list because a slider also sends a value at the press,
        // which is of no interest here.
        host.recordOnly = {"beginEdit", "endEdit"};
        gui.mouseDown(10, 10, {}, 1);
    }
    EXPECT_EQ(host.calls, Calls({"beginEdit 0", "endEdit 0"}));
}

TEST_F(MouseInput, NothingTouchesTheOldLayersWhenAModalCallReloadsTheLayout) {
    // Run under the address sanitizer, a touch of a freed layer fails here.
    const std::string layers =
        R"([{"type": "presetName", "w": 100, "h": 20},
            {"type": "presetButton", "action": "save", "y": 50, "w": 100, "h": 20},
            {"type": "rect", "y": 100, "w": 100, "h": 20}])";
    // The three heights press the preset name, the preset button and the menu in turn, one for
    // each modal path.
    for (const float y : {10.0f, 60.0f, 110.0f}) {
        load(layers);
        control(top(2), ControlKind::Menu, mode);
        // Frees the pressed layer while mouseDown is still running. It calls the Gui's own load,
        // since the fixture's would clear the recorded call that is counted below.
        host.duringModal = [&] {
            gui.load(projectWithGui(R"({"size": [400, 300], "layers": )" + layers + "}"));
        };
        gui.mouseDown(50, y, {}, 1);
        host.duringModal = nullptr;
        gui.mouseUp();
        EXPECT_EQ(gui.pressedPreset, nullptr);
        // These are the new layers: neither may have picked up the dimming meant for the old one.
        for (size_t i = 0; i < 2; ++i) EXPECT_EQ(top(i).scene->opacity(), 255);
        // The one call is the modal request itself, so neither the reload nor the late release
        // adds an edit.
        EXPECT_EQ(take().size(), 1u);
    }
}

}  // namespace
}  // namespace orvane::gui
