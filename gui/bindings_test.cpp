// Bindings: reading "bind" objects (errors, sources, defaults) and evaluating them: curves,
// thresholds, meters in decibels, clamped outputs, and outputs that are no number.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/testing/control_fixture.h"

namespace orvane::gui {
namespace {

using namespace testing;  // the renderer's test helpers

// Fixture with two parameters in a fixed order: index 0 is "v" from 0 to 1, index 1 is "mode" from
// 0 to 3 with four labels. The tests address them by these indexes in set, so a parameter added
// before them would shift every call. Results are read back as layer boxes or as rendered pixels.
class Bindings : public ControlFixture {
protected:
    Bindings() {
        host.addParam(makeParam("v", 0, 1, 0.5));
        ParameterSpec mode = makeParam("mode", 0, 3, 0);
        mode.labels = {"a", "b", "c", "d"};
        host.addParam(mode);
    }
    // A 10 x 10 white rect at (10, 20) with the given "bind" object.
    void bound(const std::string& bind) {
        // bind goes into the layout text as it is, so the error cases can pass a value that is not
        // an object.
        load(
            R"([{"type": "rect", "x": 10, "y": 20, "w": 10, "h": 10, "fill": "#ffffff", "bind": )" +
            bind + "}]");
    }
    Gui::LayerBox box() {
        // EXPECT_EQ does not end the test, so the empty list is handled below rather than indexed.
        const auto boxes = gui.layerBoxes();
        EXPECT_EQ(boxes.size(), 1u);
        return boxes.empty() ? Gui::LayerBox{} : boxes[0];
    }
    // Ticks until idle: true when, after a render, a further tick asks for no redraw.
    bool settles() {
        // The first tick and the render use up any change still pending. After that, a binding
        // whose output kept differing from the last one written would set the redraw flag again
        // and make a later tick return true.
        gui.tick(0);
        gui.render(width, height);
        return !gui.tick(0.03) && !gui.tick(0.03);
    }
};

TEST_F(Bindings, ParseErrors) {
    // The meter must exist for the range cases to get as far as the range. "out.peak" is not
    // added, which gives the unknown meter case. The "X" case shows that property names are
    // matched with their case.
    host.addMeter("comp.gr", 0);
    struct Case {
        const char* bind;
        const char* error;
    } cases[] = {
        {R"([])",
         "$.gui.layers[0].bind: must be an object of { property: { param|meter, from, to } }"},
        {R"({"color": {"param": "v"}})",
         "$.gui.layers[0].bind.color: cannot bind 'color' (bindable: x, y, w, h, rotation, scale, "
         "opacity, visible, frame)"},
        {R"({"X": {"param": "v"}})",
         "$.gui.layers[0].bind.X: cannot bind 'X' (bindable: x, y, w, h, rotation, scale, "
         "opacity, visible, frame)"},
        {R"({"x": "v"})", "$.gui.layers[0].bind.x: must be an object"},
        {R"({"x": {}})", "$.gui.layers[0].bind.x: needs 'param' or 'meter'"},
        {R"({"x": {"param": 3}})", "$.gui.layers[0].bind.x.param: must be a parameter id"},
        {R"({"x": {"param": "gain"}})", "$.gui.layers[0].bind.x.param: unknown parameter 'gain'"},
        {R"({"x": {"meter": 3}})",
         "$.gui.layers[0].bind.x.meter: must be a meter name like \"out.peak\" or \"comp.gr\""},
        {R"({"x": {"meter": "out.peak"}})",
         "$.gui.layers[0].bind.x.meter: unknown meter 'out.peak'"},
        {R"({"x": {"meter": "comp.gr", "range": [1, 2, 3]}})",
         "$.gui.layers[0].bind.x.range: must be [low, high]"},
        {R"({"x": {"meter": "comp.gr", "range": 5}})",
         "$.gui.layers[0].bind.x.range: must be [low, high]"},
        {R"({"x": {"param": "v", "equals": "1"}})",
         "$.gui.layers[0].bind.x.equals: must be a number"},
        {R"({"x": {"param": "v", "equals": true}})",
         "$.gui.layers[0].bind.x.equals: must be a number"},
        {R"({"x": {"param": "v", "from": "0"}})", "$.gui.layers[0].bind.x.from: must be a number"},
        {R"({"y": {"param": "v", "to": null}})", "$.gui.layers[0].bind.y.to: must be a number"},
        {R"({"scale": {"param": "v", "curve": []}})",
         "$.gui.layers[0].bind.scale.curve: must be a number"},
    };
    // The error text is compared in full, with the path down to the faulty key, as that path is
    // what leads a layout's author to the mistake.
    for (const Case& c : cases) EXPECT_EQ(errorOf([&] { bound(c.bind); }), c.error) << c.bind;
    // A parameter source wins; the meter and range beside it are not looked at.
    EXPECT_EQ(errorOf([&] { bound(R"({"x": {"param": "v", "meter": "nope", "range": 1}})"); }),
              "no error");
}

TEST_F(Bindings, PositionSizeScaleAndCurve) {
    set(0, 0.5);
    // The curve applies to the normalised value before the mapping: 0.5 squared is 0.25, and 0 +
    // 100 * 0.25 = 25.
    bound(R"({"x": {"param": "v", "from": 0, "to": 100, "curve": 2}})");
    EXPECT_FLOAT_EQ(box().quad[0], 25) << "0.5 squared of 100";
    // y runs downwards, 40 + (0 - 40) * 0.5 = 20. w leaves out "from", which is then 0, so it gets
    // 60 * 0.5 = 30.
    bound(R"({"y": {"param": "v", "from": 40, "to": 0}, "w": {"param": "v", "to": 60}})");
    EXPECT_FLOAT_EQ(box().quad[1], 20) << "y";
    EXPECT_FLOAT_EQ(box().quad[2] - box().quad[0], 30) << "w, not clamped";
    bound(R"({"scale": {"param": "v", "from": 1, "to": 3}})");
    // Scale 2 about the centre (15, 25): the box spans 5..25 by 15..35.
    EXPECT_FLOAT_EQ(box().quad[0], 5);
    // quad holds the corners as x, y pairs, so index 5 is the y of the third corner, here on the
    // lower edge.
    EXPECT_FLOAT_EQ(box().quad[5], 35);
}

TEST_F(Bindings, RotationTurnsAboutTheLayerCentre) {
    set(0, 1);
    // The centre is (30, 30) and the first corner lies at (-20, -10) from it. A turn by 90 degrees
    // takes that offset to (10, -20), which puts the corner at (40, 10).
    load(R"([{"type": "rect", "x": 10, "y": 20, "w": 40, "h": 20,
              "bind": {"rotation": {"param": "v", "to": 90}}}])");
    // (0, 0) goes to (x + w/2 + h/2, y + h/2 - w/2).
    EXPECT_NEAR(box().quad[0], 40, 1e-4);
    EXPECT_NEAR(box().quad[1], 10, 1e-4);
    set(0, 0.5);
    // A new parameter value reaches the layer only when a tick evaluates the bindings. At 45
    // degrees the offset is (-10, -30) times 0.7071.
    gui.tick(0);
    EXPECT_NEAR(box().quad[0], 30 - 7.0711f, 1e-3) << "45 degrees";
    EXPECT_NEAR(box().quad[1], 30 - 21.2132f, 1e-3);
}

TEST_F(Bindings, VisibleWithEqualsOnASteppedParameter) {
    // With "equals" the output is 1 or 0, and "from" and "curve" must play no part. If they did,
    // curve 0 would make the position 1 for every value, the output would be 5 + (1 - 5) * 1 = 1,
    // and the layer would stay visible throughout.
    bound(R"({"visible": {"param": "mode", "equals": 2, "from": 5, "curve": 0}})");
    struct Case {
        double value;
        bool visible;
    } cases[] = {{1.5, false}, {1.51, true}, {2, true}, {2.49, true}, {2.5, false}, {0, false}};
    // The distance to 2 must be strictly below 0.5: 1.51 is 0.49 away and shows the layer, while
    // 1.5 and 2.5 are exactly 0.5 away and hide it.
    for (const Case& c : cases) {
        set(1, c.value);
        const auto px = frame();
        EXPECT_EQ(box().visible, c.visible) << c.value;
        // (15, 25) is the middle of the rect, clear of its edges.
        EXPECT_TRUE(near(at(px, 15, 25), c.visible ? kWhite : kBlack)) << c.value;
    }
}

TEST_F(Bindings, OpacityIsClampedWhereItIsWritten) {
    set(0, 0.5);
    auto px = draw(
        R"([{"type": "rect", "fill": "#ffffff", "bind": {"opacity": {"param": "v", "to": 2}}}])");
    EXPECT_TRUE(near(at(px, 50, 50), kWhite));
    set(0, 0.25);
    px = frame();
    // 0.25 * 2 gives opacity 0.5, and 0.5 * 255 = 127.5 is rounded to 128, which makes white over
    // black a mid grey.
    EXPECT_TRUE(near(at(px, 50, 50), {128, 128, 128, 255}, 2));
    set(0, 0);
    EXPECT_TRUE(near(at(frame(), 50, 50), kBlack));
}

TEST_F(Bindings, MetersMapDecibelsOrRawReadingsAndAreReadOncePerTick) {
    // An amplitude of 10^(-30/20), about 0.032, which the binding turns back into -30 dB.
    const int peak = host.addMeter("in.peakL", std::pow(10.0f, -30.0f / 20));
    const int gr = host.addMeter("comp.gr", 12);
    // Four bindings share two meters, and the first layer uses one meter twice, so a reading taken
    // per binding would show up in the call list below.
    load(R"([{"type": "rect", "w": 10, "h": 10, "bind": {
                "x": {"meter": "in.peakL", "to": 100}, "y": {"meter": "in.peakL", "to": 100}}},
             {"type": "rect", "w": 10, "h": 10, "bind": {"x": {"meter": "comp.gr", "to": 100}}},
             {"type": "rect", "w": 10, "h": 10, "bind": {
                "x": {"meter": "comp.gr", "range": [10, 20], "to": 100}}}])");
    auto boxes = gui.layerBoxes();
    // (-30 + 60) / 60 = 0.5, times 100. The other two come to 12 / 24 = 0.5 and (12 - 10) / 10 =
    // 0.2.
    EXPECT_NEAR(boxes[0].quad[0], 50, 1e-3) << "-30 dB in -60..0";
    EXPECT_NEAR(boxes[1].quad[0], 50, 1e-3) << "12 in 0..24, no decibels";
    EXPECT_NEAR(boxes[2].quad[0], 20, 1e-3) << "12 in 10..20";

    // The reading is raised to 0.000001 before the logarithm, which would be minus infinity for 0.
    // The resulting -120 dB lies below the range and is clamped to position 0.
    host.meterReadings[static_cast<size_t>(peak)] = 0;  // silence reads -120 dB
    host.meterReadings[static_cast<size_t>(gr)] = 30;
    host.recordOnly = {"readMeter"};
    // Drops what was recorded so far, so that the list holds the calls of the next tick alone.
    host.calls.clear();
    gui.tick(0.03);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"readMeter 0", "readMeter 1"}))
        << "one reading per slot per tick";
    boxes = gui.layerBoxes();
    EXPECT_FLOAT_EQ(boxes[0].quad[0], 0);
    EXPECT_FLOAT_EQ(boxes[1].quad[0], 100) << "clamped to the range";
    EXPECT_FLOAT_EQ(boxes[2].quad[0], 100);
}

TEST_F(Bindings, ARangeWithEqualEndsIsAStepAndNeverNaN) {
    const int gr = host.addMeter("comp.gr", 6);
    // At the reading 6 the plain formula would divide 0 by 0. Instead the position is 0 up to and
    // including 6 and 1 above it, which puts x at 10 or at 50.
    bound(R"({"x": {"meter": "comp.gr", "range": [6, 6], "from": 10, "to": 50},
              "opacity": {"meter": "comp.gr", "range": [6, 6]}})");
    EXPECT_FLOAT_EQ(box().quad[0], 10) << "at the value itself: the low end";
    EXPECT_TRUE(settles());
    host.meterReadings[static_cast<size_t>(gr)] = 6.5f;
    EXPECT_TRUE(gui.tick(0));
    EXPECT_FLOAT_EQ(box().quad[0], 50) << "above it: the high end";
    EXPECT_TRUE(settles());
    // Going back below the value must bring back the low end, so the step holds no state.
    host.meterReadings[static_cast<size_t>(gr)] = 2;
    gui.tick(0);
    EXPECT_FLOAT_EQ(box().quad[0], 10);
    EXPECT_TRUE(settles());
}

TEST_F(Bindings, OutputsThatAreNoNumberAreNeverWritten) {
    set(0, 0);
    // 0 to the power -1 is infinite; with equal ends it is 0 times infinity.
    for (const char* bind : {R"({"x": {"param": "v", "to": 100, "curve": -1}})",
                             R"({"x": {"param": "v", "from": 5, "to": 5, "curve": -1}})",
                             R"({"rotation": {"param": "v", "to": 90, "curve": -0.5}})"}) {
        bound(bind);
        const auto b = box();
        for (float q : b.quad) EXPECT_TRUE(std::isfinite(q)) << bind;
        // The output is skipped before it reaches the layer, so x is still the 10 from the layout.
        EXPECT_FLOAT_EQ(b.quad[0], 10) << bind << ": the layer keeps its own place";
        EXPECT_TRUE(settles()) << bind << ": and asks for no redraw on every tick";
        set(0, 0.5);
        gui.tick(0);
        EXPECT_TRUE(std::isfinite(box().quad[0]));
        // At 0.5 the three outputs are finite: x becomes 100 * 2 = 200, then 5 + 0 * 2 = 5, and
        // the rotation about 127 degrees. Position values are not clamped after the curve, so an
        // output may pass "to".
        EXPECT_NE(box().quad[0], 10) << bind << ": a finite output is written again";
        set(0, 0);
    }
}

TEST_F(Bindings, AStillSourceDoesNotRedraw) {
    host.addMeter("comp.gr", 3);
    // Covers each way an output is written: geometry, opacity, frame and visibility. The frame
    // output is remembered even where a layer has no animation to move, so it settles like the
    // others.
    bound(R"({"x": {"param": "v", "to": 100}, "opacity": {"meter": "comp.gr"},
              "frame": {"param": "v"}, "visible": {"param": "mode", "equals": 0}})");
    EXPECT_TRUE(settles());
    set(0, 0.7);
    // x moves from 50 to 70, so this tick must ask for a redraw, and the bindings must then come
    // to rest again.
    EXPECT_TRUE(gui.tick(0));
    EXPECT_TRUE(settles());
}

}  // namespace
}  // namespace orvane::gui
