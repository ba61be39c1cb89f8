// The frame update: normalisation by taper, value texts, playback wrapping, values that are no
// number, and a still layout of controls that asks for no redraw after its first frame.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gui/playback.h"
#include "gui/testing/control_fixture.h"

namespace orvane::gui {
namespace {

using namespace testing;  // the renderer's test helpers

// Drives controls and bound layers through their parameter values and checks what a frame then
// shows. The tests put specs and values into a RecordingHost, load or draw a layout, and read the
// outcome back as layer corners, drawn output or the result of tick(). The still-layout fixture at
// the end fixes one size and one set of parameters, because its test depends on the order of ticks
// and renders: tick() goes on answering true until a render has drawn. The playback test needs no
// Gui and calls wrapFrame() directly.
class FrameUpdate : public ControlFixture {};

// The normalised value is not read directly: the rect's x is bound to it with "to" 1000, so corner
// 0 of its box lands at norm * 1000. The value 2 in 0..8 with the slow taper must give 0.5 and
// thus x = 500. The stepped row 1..4 at 2 must give (2 - 1) / (4 - 1) = 1/3, where a log scale
// would give 0.5.
TEST_F(FrameUpdate, NormalisationFollowsTheTaper) {
    struct Case {
        double min, max, value;
        int taper;
        bool labels;
        float norm;
    } cases[] = {
        {0, 10, 2.5, ParameterSpec::TaperLinear, false, 0.25f},
        {20, 20000, std::sqrt(20.0 * 20000.0), ParameterSpec::TaperLog, false, 0.5f},
        {20, 20000, 10, ParameterSpec::TaperLog, false, 0},
        {0, 100, 50, ParameterSpec::TaperLog, false, 0.5f},  // min 0: linear
        {0, 8, 2, ParameterSpec::TaperSlow, false, 0.5f},
        {1, 4, 2, ParameterSpec::TaperLog, true, 1.0f / 3},  // stepped: always linear
        {-1, 1, 3, ParameterSpec::TaperLinear, false, 1},
        {5, 5, 5, ParameterSpec::TaperLinear, false, 0},  // no range
        {0, 1, std::numeric_limits<double>::quiet_NaN(), ParameterSpec::TaperSlow, false, 0},
    };
    for (const Case& c : cases) {
        ParameterSpec spec = makeParam("p", 0, 1, 0);
        spec.min = c.min;
        spec.max = c.max;
        spec.taper = c.taper;
        if (c.labels) spec.labels = {"a", "b", "c", "d"};
        host = RecordingHost({spec});
        set(0, c.value);
        load(R"([{"type": "rect", "w": 10, "h": 10, "bind": {"x": {"param": "p", "to": 1000}}}])");
        // 0.01 of 1000 units allows an error of 0.00001 in the normalised value.
        EXPECT_NEAR(gui.layerBoxes()[0].quad[0], c.norm * 1000, 0.01)
            << c.min << ".." << c.max << " at " << c.value << " taper " << c.taper;
    }
}

TEST_F(FrameUpdate, ValueAndPresetTexts) {
    width = 200;
    height = 50;
    ParameterSpec gain = makeParam("gain", -60, 12, 2.5);
    gain.unit = "dB";
    gain.decimals = 1;
    ParameterSpec flat = makeParam("flat", 0, 1, 0);
    flat.min = flat.max = 3;
    flat.decimals = -3;
    host = RecordingHost({gain, flat});
    host.values[1] = 3;
    host.preset = "";
    // Draws the control and then a plain text layer holding the expected words, and compares the
    // two results, so no glyph positions or reference pictures are kept here.
    auto same = [&](const std::string& layer, const std::string& text) {
        const auto shown = draw("[" + layer + "]");
        const auto written = draw(R"([{"type": "text", "text": ")" + text + "\"}]");
        return shown == written;
    };
    EXPECT_TRUE(
        same(R"({"type": "label", "param": "gain", "format": "{value} {unit}"})", "2.5 dB"));
    EXPECT_TRUE(same(R"({"type": "label", "param": "flat", "format": "{percent} {value}"})", "0 3"))
        << "no range: 0 percent; negative decimals print none";
    EXPECT_TRUE(
        same(R"({"type": "label", "param": "gain", "format": "{text}{text}!"})", "2.5 dB2.5 dB!"));
    EXPECT_TRUE(same(R"({"type": "presetName"})", "Default"));
    host.preset = "Warm";
    host.modified = true;
    EXPECT_TRUE(same(R"({"type": "presetName"})", "Warm *"));
    // The raw string needs the delimiter j: the text contains )" after "edited", which would end a
    // plain R"( literal.
    EXPECT_TRUE(same(
        R"j({"type": "presetName", "modifiedMark": " (edited)", "format": "[{name}{modified}]"})j",
        "[Warm (edited)]"));
    host.modified = false;
    EXPECT_TRUE(same(R"({"type": "presetName"})", "Warm"));
}

// A project's "decimals" can be any 32-bit number; the texts print as many as they hold,
// the same as ever for small counts, and a huge count costs no more than a small one.
TEST_F(FrameUpdate, ValueTextsOfAnyPrecision) {
    width = 400;
    height = 50;
    // 0.1 as a double has 55 decimals, so 17 of them round to ...01, and the text of 63 characters
    // holds "0.", those 55 digits and six zeros. The value of 31 characters stops after 29 digits.
    struct Case {
        int decimals;
        const char* value;  // "{value}", 31 characters at most
        const char* text;   // "{text}", the parameter text of 63 characters at most
    } cases[] = {
        {2, "0.10", "0.10"},
        {17, "0.10000000000000001", "0.10000000000000001"},
        {100000000, "0.10000000000000000555111512312",
         "0.1000000000000000055511151231257827021181583404541015625000000"},
        {2147483647, "0.10000000000000000555111512312",
         "0.1000000000000000055511151231257827021181583404541015625000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decimals);
        ParameterSpec p = makeParam("p", 0, 1, 0.1);
        p.decimals = c.decimals;
        host = RecordingHost({p});
        host.values[0] = 0.1;
        EXPECT_EQ(formatParameter(p, 0.1), c.text);
        const auto written = draw(std::string(R"([{"type": "text", "text": ")") + c.value + "\"}]");
        EXPECT_EQ(draw(R"([{"type": "label", "param": "p", "format": "{value}"}])"), written);
        const auto text = draw(std::string(R"([{"type": "text", "text": ")") + c.text + "\"}]");
        EXPECT_EQ(draw(R"([{"type": "label", "param": "p", "format": "{text}"}])"), text);
    }
}

// The result must lie in [0, span): 58 + 5 = 63 becomes 3, and -125 becomes 55 after three spans
// of 60. The step of -1e-9 is the hard one, as 60 - 1e-9 rounds to 60 in a float, which is already
// outside the range, so 0 is expected. A step that is not a number gives 0 too.
TEST(Playback, FramesWrapIntoTheRangeBothWays) {
    struct Case {
        float current, advance, span, frame;
    } cases[] = {{0, 5, 60, 5},     {58, 5, 60, 3}, {2, -5, 60, 57},     {0, -0.5f, 60, 59.5f},
                 {0, -125, 60, 55}, {0, 0, 1, 0},   {0.5f, -1, 1, 0.5f}, {3, std::nanf(""), 60, 0},
                 {0, -1e-9f, 60, 0}};
    for (const Case& c : cases) {
        const float f = wrapFrame(c.current, c.advance, c.span);
        EXPECT_NEAR(f, c.frame, 1e-4) << c.current << " + " << c.advance;
        EXPECT_GE(f, 0);
        EXPECT_LT(f, c.span);
    }
}

class StillLayout : public ControlFixture {
protected:
    StillLayout() {
        width = 664;
        height = 388;
        ParameterSpec mode = makeParam("mode", 0, 2, 1);
        mode.labels = {"a", "b", "c"};
        host = RecordingHost({makeParam("a", 0, 1, 0.3), makeParam("b", 20, 20000, 440), mode});
        // Index 1 is "b", the second entry of the list above.
        host.params[1].taper = ParameterSpec::TaperLog;
        host.addMeter("out.peak", 0.5f);
    }
};

TEST_F(StillLayout, AnIdleFrameAfterTheFirstIsNotDirty) {
    load(R"([{"type": "knob", "param": "a", "x": 10, "y": 10, "w": 64, "h": 64},
             {"type": "knob", "param": "b", "x": 80, "y": 10, "w": 64, "h": 64,
              "style": {"bipolar": true, "body": {}}},
             {"type": "slider", "param": "a", "x": 150, "y": 10, "w": 30, "h": 120,
              "thumb": {"type": "ellipse", "w": 16, "h": 16, "fill": "#ffffff"}},
             {"type": "slider", "param": "b", "x": 200, "y": 10, "w": 160, "h": 24},
             {"type": "switch", "param": "mode", "x": 200, "y": 50, "w": 40, "h": 20},
             {"type": "button", "param": "a", "x": 250, "y": 50, "w": 60, "h": 24, "mode": "momentary"},
             {"type": "menu", "param": "mode", "x": 200, "y": 90, "w": 100, "h": 24},
             {"type": "number", "param": "b", "x": 310, "y": 90, "w": 80, "h": 24},
             {"type": "rect", "x": 400, "y": 10, "w": 20, "h": 20, "fill": "#ff0000",
              "bind": {"opacity": {"meter": "out.peak"}, "rotation": {"param": "a", "to": 360}}}])");
    EXPECT_TRUE(gui.tick(0)) << "the first frame is drawn";
    // This render clears the dirty flag; without it the ticks below would all answer true.
    ASSERT_NE(gui.render(width, height), nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(gui.tick(1.0 / 30)) << i;

    // NaN compares unequal even to itself, so a plain comparison of the old and new value would
    // report a change on each tick.
    host.values[0] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(gui.tick(0)) << "a value that is no number draws as 0 once";
    gui.render(width, height);
    EXPECT_FALSE(gui.tick(1.0 / 30)) << "and not on every tick";
    host.values[2] = 2;
    EXPECT_TRUE(gui.tick(0));
}

}  // namespace
}  // namespace orvane::gui
