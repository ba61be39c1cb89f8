// Sliders, buttons and switches, menus and numbers: what they draw for a value, their defaults
// and their layout errors.
#include <gtest/gtest.h>

#include "gui/controls/control_geometry.h"
#include "gui/testing/control_fixture.h"

namespace orvane::gui {
namespace {

using namespace testing;  // the renderer's test helpers

// The constructor registers "v" with range 0 to 1 and default 0.5, so a test that draws before
// calling set() sees the control at its middle.
class Controls : public ControlFixture {
protected:
    Controls() { host.addParam(makeParam("v", 0, 1, 0.5)); }
    // The top-left corner of the white thumb, drawn now.
    Point thumbAt() {
        // The three channels must each exceed 200, so a purple bar, a grey track or a red border
        // is not taken for the thumb. The frame is drawn anew at each call, so a set() just before
        // it counts.
        const auto c =
            litCorner(frame(), [](Rgba p) { return p.r > 200 && p.g > 200 && p.b > 200; });
        return {static_cast<float>(c.first), static_cast<float>(c.second)};
    }
};

// A layer at least as tall as it is wide is vertical, the 50 x 50 square included. A given name is
// matched by exact case: "Vertical" is no error, yet it makes the 20 x 100 slider horizontal.
TEST_F(Controls, SliderOrientationFollowsTheShapeUnlessGiven) {
    struct Case {
        int w, h;
        const char* orientation;
        bool vertical;
    } cases[] = {{20, 100, nullptr, true},    {100, 20, nullptr, false},
                 {50, 50, nullptr, true},     {20, 100, "Vertical", false},
                 {100, 20, "vertical", true}, {20, 100, "horizontal", false}};
    set(0, 0.25);
    // The value is 0.25 rather than 0.5 because the middle would leave a swapped direction unseen.
    // For 20 x 100 the vertical thumb starts at (5, 70), since 0.75 * 100 - 5 = 70; for 100 x 20
    // the horizontal one starts at (20, 5).
    for (const Case& c : cases) {
        load(R"([{"type": "slider", "param": "v", "w": )" + std::to_string(c.w) +
             ", \"h\": " + std::to_string(c.h) +
             (c.orientation ? std::string(", \"orientation\": \"") + c.orientation + "\"" : "") +
             R"(, "thumb": {"type": "rect", "w": 10, "h": 10, "fill": "#ffffff"}}])");
        const Point p = thumbAt();
        // Vertical: centred across, a quarter up from the bottom; horizontal: a quarter along.
        const Point expected = c.vertical ? Point{(c.w - 10) / 2.0f, 0.75f * c.h - 5}
                                          : Point{0.25f * c.w - 5, (c.h - 10) / 2.0f};
        // The expected corner can fall between two pixels: the 50 x 50 case wants y = 0.75 * 50 -
        // 5 = 32.5, and the tolerance accepts row 32 or row 33.
        EXPECT_NEAR(p.x, expected.x, 0.5f) << c.w << "x" << c.h;
        EXPECT_NEAR(p.y, expected.y, 0.5f) << c.w << "x" << c.h;
    }
}

// No value is set before the first draw, so the default 0.5 puts the thumb's centre halfway up, at
// y = 100.
TEST_F(Controls, VerticalSliderTrackBarAndThumb) {
    width = 40;
    height = 200;
    const std::string slider = R"([{"type": "slider", "param": "v", "w": 40, "h": 200,
        "thumb": {"type": "rect", "w": 20, "h": 20, "fill": "#ffffff"}}])";
    auto px = draw(slider);
    // Thickness 10 (a quarter of 40) at x = 15; the bar from y = 100 down; thumb at (10, 90).
    EXPECT_TRUE(near(at(px, 20, 150), kPurple));
    EXPECT_TRUE(near(at(px, 20, 50), kSurface));
    // Columns 13 and 26 lie just outside the track's 15 to 25, so a thicker or shifted track fails
    // here.
    EXPECT_TRUE(near(at(px, 13, 150), kBlack));
    EXPECT_TRUE(near(at(px, 26, 150), kBlack));
    // These two pixels sit just inside opposite corners of the thumb's square, 10 to 30 across and
    // 90 to 110 down. The next two lie just beyond its lower and upper edges and find the bar and
    // the bare track there.
    EXPECT_TRUE(near(at(px, 11, 91), kWhite));
    EXPECT_TRUE(near(at(px, 28, 108), kWhite));
    EXPECT_TRUE(near(at(px, 20, 112), kPurple));
    EXPECT_TRUE(near(at(px, 20, 87), kSurface));
    const Point thumb = thumbAt();
    EXPECT_FLOAT_EQ(thumb.x, 10);
    EXPECT_FLOAT_EQ(thumb.y, 90);

    set(0, 0);
    // At 0 the thumb's centre is on the bottom edge, y = 200, so its top is at 190 and its lower
    // half falls off the canvas. Row 185 is then uncovered track.
    px = frame();
    EXPECT_TRUE(near(at(px, 20, 185), kSurface)) << "an empty bar at 0";
    EXPECT_FLOAT_EQ(thumbAt().y, 190) << "half past the track's end";
    set(0, 1);
    // At 1 the thumb covers rows 0 to 10 and row 14 is the bar just below it.
    px = frame();
    EXPECT_TRUE(near(at(px, 20, 14), kPurple)) << "the bar is the whole track at 1";
    EXPECT_TRUE(near(at(px, 20, 194), kPurple));
}

// The thumb's centre is at 0.25 * 200 = 50, so it spans x 40 to 60 and y 10 to 30. The bar is 10
// thick, a quarter of the 40 height.
TEST_F(Controls, HorizontalSliderWithStyle) {
    width = 200;
    height = 40;
    set(0, 0.25);
    auto px = draw(R"([{"type": "slider", "param": "v", "w": 200, "h": 40,
        "thumb": {"type": "rect", "w": 20, "h": 20, "fill": "#ffffff"}}])");
    // Bar (0, 15, 50, 10), under the thumb from x = 40.
    EXPECT_TRUE(near(at(px, 25, 20), kPurple));
    EXPECT_TRUE(near(at(px, 25, 16), kPurple));
    EXPECT_TRUE(near(at(px, 25, 13), kBlack));
    // Column 60 is the first one past the thumb, where the unfilled track shows again.
    EXPECT_TRUE(near(at(px, 60, 20), kSurface));
    const Point thumb = thumbAt();
    EXPECT_FLOAT_EQ(thumb.x, 40);
    EXPECT_FLOAT_EQ(thumb.y, 10);
    // With thickness 30 the track spans rows 5 to 35. The probes at (1, 6) and (198, 33) are near
    // opposite corners, which a rounded end would leave black. No thumb is given here, so the
    // white at the left is the bar itself.
    px = draw(R"([{"type": "slider", "param": "v", "w": 200, "h": 40,
        "style": {"thickness": 30, "radius": 0, "track": "#ff0000", "fill": "#ffffff"}}])");
    EXPECT_TRUE(near(at(px, 1, 6), kWhite)) << "square corners, 30 thick";
    EXPECT_TRUE(near(at(px, 198, 33), kRed));
    EXPECT_TRUE(near(at(px, 100, 3), kBlack));
}

// The value is rounded to a state: with two states 0.49 gives 0 and 0.5 gives 1, because halves go
// up.
TEST_F(Controls, ButtonShowsTheStateOfTheValue) {
    width = 60;
    height = 20;
    set(0, 0.49);
    auto px = draw(R"([{"type": "switch", "param": "v", "w": 60, "h": 20}])");
    EXPECT_TRUE(near(at(px, 30, 10), kSurface)) << "off below 0.5";
    EXPECT_TRUE(near(at(px, 1, 1), kBlack)) << "a pill: round ends";
    set(0, 0.5);
    // Calling frame() without a new draw() keeps the loaded layout, so this checks that a changed
    // value switches the states already built.
    EXPECT_TRUE(near(at(frame(), 30, 10), kOn)) << "on from 0.5";

    // The states are red, green and blue in rising value order. The white child overlaps their
    // top-left corner to show the stacking order.
    load(R"([{"type": "button", "param": "v", "w": 60, "h": 20, "states": [
        {"type": "rect", "fill": "#ff0000"}, {"type": "rect", "fill": "#00ff00"},
        {"type": "rect", "fill": "#0000ff"}],
        "children": [{"type": "rect", "w": 5, "h": 5, "fill": "#ffffff"}]}])");
    // With three states the index is 2 n rounded, so the changes come at 0.25 and 0.75: 0.24 gives
    // 0.48 and state 0, 0.25 gives 0.5 and state 1, 0.74 gives 1.48 and still state 1, 0.75 gives
    // 1.5 and state 2.
    struct Case {
        double value;
        Rgba colour;
    } cases[] = {{0, kRed},
                 {0.24, kRed},
                 {0.25, {0, 255, 0, 255}},
                 {0.74, {0, 255, 0, 255}},
                 {0.75, {0, 0, 255, 255}},
                 {1, {0, 0, 255, 255}}};
    for (const Case& c : cases) {
        set(0, c.value);
        px = frame();
        EXPECT_TRUE(near(at(px, 30, 10), c.colour)) << c.value;
        // This must hold for each value: a state made visible later may not cover the child.
        EXPECT_TRUE(near(at(px, 2, 2), kWhite))
            << "the button's own children come after the states";
    }
}

// Both rows fit a half-width of 0.18 h capped at 6 and a centre 0.45 h from the right edge. At h =
// 40, 0.18 h would be 7.2 and is cut to 6; at h = 20 it is 3.6.
TEST_F(Controls, MenuChevronScalesWithTheHeightUpToSix) {
    struct Case {
        int h;
        float x0, s;
    } cases[] = {{40, 82, 6}, {20, 91, 3.6f}};
    for (const Case& c : cases) {
        height = c.h;
        // The empty format and the background "none" leave the chevron as the one thing that
        // lights pixels, so the bounds below measure it alone.
        const auto px = draw(R"([{"type": "menu", "param": "v", "w": 100, "h": )" +
                             std::to_string(c.h) + R"(, "format": "",
            "style": {"background": "none", "arrowColor": "#ffffff"}}])");
        // The bounds start inside out, so the first lit pixel sets them all. If nothing is lit
        // they stay that way and the checks fail.
        int left = 100, right = 0, top = 100, bottom = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < 100; ++x)
                if (at(px, x, y).r > 60) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        // The stroke (1.5 wide, round caps) reaches about 0.75 past the path's corners.
        const float cy = c.h / 2.0f;
        EXPECT_NEAR(left, c.x0 - c.s - 0.75f, 1.0f) << c.h;
        // The right and bottom values are pixel indices, so one is added to get the far edge. For
        // h = 40 the expected edges are 75.25 and 88.75 across, 16.25 and 23.75 down.
        EXPECT_NEAR(right + 1, c.x0 + c.s + 0.75f, 1.0f) << c.h;
        EXPECT_NEAR(top, cy - c.s / 2 - 0.75f, 1.0f) << c.h;
        EXPECT_NEAR(bottom + 1, cy + c.s / 2 + 0.75f, 1.0f) << c.h;
    }
}

// The format is empty in these layouts so that no text can cover a probed pixel.
TEST_F(Controls, MenuAndNumberBoxes) {
    width = 120;
    height = 24;
    auto px = draw(R"([{"type": "menu", "param": "v", "w": 120, "h": 24, "format": ""}])");
    EXPECT_TRUE(near(at(px, 10, 12), kSurface));
    EXPECT_TRUE(near(at(px, 0, 0), kBlack)) << "corner radius 6";
    // The pixel lies on the middle of the chevron's left arm. A stroke this thin may cover it only
    // in part, hence the wide tolerance of 60.
    EXPECT_TRUE(near(at(px, 107, 12), {0xa6, 0xa6, 0xb2, 255}, 60)) << "the chevron";
    px = draw(R"([{"type": "menu", "param": "v", "w": 120, "h": 24, "format": "",
        "style": {"background": "none", "arrow": false}}])");
    for (uint32_t p : px) EXPECT_EQ(p, 0xff000000u) << "neither box nor chevron";
    px = draw(R"([{"type": "number", "param": "v", "w": 120, "h": 24, "format": "",
        "style": {"radius": 0, "border": {"color": "#ff0000", "width": 2}}}])");
    // A number's default box is darker than a menu's, which is the surface colour.
    EXPECT_TRUE(near(at(px, 60, 12), {0x18, 0x18, 0x1c, 255}));
    EXPECT_TRUE(near(at(px, 0, 0), kRed)) << "square corners with a border";
}

// A control's text is checked by drawing the same box with a plain text layer and comparing the
// two images, so no glyph shapes are written into the test. The percent is the normalised value:
// (2.5 + 60) / 72 = 0.868, shown as 87.
TEST_F(Controls, MenuAndNumberTextsFollowTheirFormat) {
    ParameterSpec gain = makeParam("gain", -60, 12, 2.5);
    gain.unit = "dB";
    gain.decimals = 1;
    host.addParam(gain);
    width = 120;
    height = 24;
    struct Case {
        // The members that follow the opening brace of the layer; the loop appends the size and
        // closes the object.
        const char* control;
        const char* text;
    } cases[] = {
        {R"("type": "number", "param": "gain")", "2.5 dB"},
        {R"("type": "menu", "param": "gain", "style": {"arrow": false})", "2.5 dB"},
        {R"("type": "number", "param": "gain", "format": "{value}")", "2.5"},
        {R"("type": "number", "param": "gain", "format": "{name}: {text}")", "gain: 2.5 dB"},
        {R"("type": "number", "param": "gain", "format": "{percent}%")", "87%"}};
    for (const Case& c : cases) {
        const auto shown = draw(std::string("[{") + c.control + R"(, "w": 120, "h": 24}])");
        // The same box with the text written out.
        const std::string box =
            std::string(c.control).find("menu") != std::string::npos ? "#2a2d33" : "#18181c";
        // The menu case turns its arrow off, since the chevron has no counterpart in this layout.
        // The radius 6 and the two fill colours must match the controls' defaults.
        const auto written =
            draw(R"([{"type": "rect", "w": 120, "h": 24, "radius": 6, "fill": ")" + box +
                 R"("}, {"type": "text", "w": 120, "h": 24, "text": ")" + c.text + "\"}]");
        // The images must be equal pixel for pixel, so a change to the text layer's defaults or to
        // the controls' text style that is not made in both also fails here.
        EXPECT_EQ(shown, written) << c.control;
    }
}

// Each pair is one layer and the exact message it must produce. A missing member is reported at
// the layer's path, a bad value at the path of the member itself.
TEST_F(Controls, LayoutErrors) {
    expectLoadErrors({
        {R"({"type": "slider"})", "$.gui.layers[0]: missing 'param' (the id of a parameter)"},
        {R"({"type": "slider", "param": "nope"})",
         "$.gui.layers[0].param: unknown parameter 'nope'"},
        {R"({"type": "slider", "param": "v", "orientation": 1})",
         "$.gui.layers[0].orientation: must be a string"},
        {R"({"type": "slider", "param": "v", "style": {"thickness": "x"}})",
         "$.gui.layers[0].style.thickness: must be a number"},
        {R"({"type": "slider", "param": "v", "thumb": {"type": "blob"}})",
         "$.gui.layers[0].thumb.type: unknown layer type 'blob' (use group, image, rect, ellipse, "
         "text, label, lottie, knob, slider, button, switch, meter, menu, number, segmented, xy, "
         "presetName, presetButton)"},
        {R"({"type": "button", "param": "v", "states": [{"type": "rect"}]})",
         "$.gui.layers[0].states: needs one layer per state (at least two)"},
        {R"({"type": "switch", "param": "v", "states": {"type": "rect"}})",
         "$.gui.layers[0].states: needs one layer per state (at least two)"},
        {R"({"type": "button", "param": "v", "states": [{"type": "rect"}, 3]})",
         "$.gui.layers[0].states[1]: a layer must be an object"},
        {R"({"type": "button", "param": "v", "mode": false})",
         "$.gui.layers[0].mode: must be a string"},
        {R"({"type": "menu", "param": "v", "style": {"arrow": "yes"}})",
         "$.gui.layers[0].style.arrow: must be true or false"},
        {R"({"type": "menu", "param": "v", "style": {"arrowColor": "#12"}})",
         "$.gui.layers[0].style.arrowColor: invalid colour '#12' (use #rgb, #rrggbb or #rrggbbaa)"},
        {R"({"type": "menu", "param": "v", "format": 3})",
         "$.gui.layers[0].format: must be a string"},
        {R"({"type": "number", "param": "v", "drag": "up"})",
         "$.gui.layers[0].drag: must be a number"},
        {R"({"type": "number", "param": "v", "style": {"background": 5}})",
         "$.gui.layers[0].style.background: must be a colour or a gradient object"},
    });
}

}  // namespace
}  // namespace orvane::gui
