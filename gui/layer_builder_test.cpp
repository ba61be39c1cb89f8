// Building layers: sizes, opacity, groups' content scale, the plain layer types, blend modes,
// masks, and the value texts of labels and preset names.
#include <gtest/gtest.h>

#include "gui/gui.h"
#include "gui/testing/gui_fixture.h"

namespace orvane::gui {
namespace {

using namespace testing;  // the renderer's test helpers

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// The host is declared before the Gui that works on it, so it is destroyed after it; tests also
// change the host between ticks and expect the Gui to notice.
class LayerBuild : public ::testing::Test {
protected:
    RecordingHost host;
    Gui gui{host};

    // Loads a 100 x 100 layout on black, ticks once and renders at 100 x 100.
    const uint32_t* draw(const std::string& layers) {
        // The text is spliced into JSON, so it must be a whole array. A load replaces the tree
        // built before, so one test may draw several times.
        gui.load(projectWithGui(R"({"size": [100, 100], "background": "#000000", "layers": )" +
                                layers + "}"));
        gui.tick(0);
        return gui.render(100, 100);
    }
    // Rows are taken as 100 pixels long, so this reads only buffers that come from draw().
    Rgba at(const uint32_t* px, int x, int y) { return pixelAt(px, 100, x, y, false); }
    int litPixels(const uint32_t* px, int x0, int y0, int x1, int y1) {
        // The box is half open: x0 and y0 count, x1 and y1 do not. Red above 100 counts as lit,
        // which leaves out dark fills such as a preset button's red of 0x2a, 42.
        int lit = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) lit += at(px, x, y).r > 100;
        return lit;
    }
};

TEST_F(LayerBuild, LayersWithoutSizeTakeTheirParentsOrTheDesignSize) {
    const uint32_t* px = draw(R"([{"type": "group", "x": 10, "y": 20, "w": 50, "h": 30,
        "children": [{"type": "rect", "fill": "#ffffff"}]}])");
    ASSERT_NE(px, nullptr);
    // The child has no size and takes the group's 50 x 30, so white spans x 10 to 60 and y 20 to
    // 50. The four points lie just within and just beyond those edges.
    EXPECT_TRUE(near(at(px, 11, 21), kWhite));
    EXPECT_TRUE(near(at(px, 58, 48), kWhite));
    EXPECT_TRUE(near(at(px, 61, 30), kBlack));
    EXPECT_TRUE(near(at(px, 30, 51), kBlack));
    px = draw(R"([{"type": "rect", "fill": "#ffffff"}])");
    EXPECT_TRUE(near(at(px, 99, 99), kWhite)) << "a top-level layer fills the design";
}

TEST_F(LayerBuild, OpacityIsClampedToZeroAndOne) {
    const uint32_t* px = draw(R"([{"type": "rect", "w": 50, "opacity": 1.7, "fill": "#ffffff"},
                                  {"type": "rect", "x": 50, "w": 50, "opacity": -0.2, "fill": "#ffffff"}])");
    EXPECT_TRUE(near(at(px, 25, 50), kWhite));
    EXPECT_TRUE(near(at(px, 75, 50), kBlack));
    px = draw(R"([{"type": "rect", "opacity": 0.5, "fill": "#ffffff"}])");
    // White at half opacity over black gives 255 * 0.5 = 127.5; the tolerance of 2 covers the
    // rounding.
    EXPECT_TRUE(near(at(px, 50, 50), {128, 128, 128, 255}, 2));
}

TEST_F(LayerBuild, GroupContentIsScaledIntoTheGroupBox) {
    // 300 x 100 box for 100 x 50 of content: scales 3 and 2.
    gui.load(projectWithGui(R"({"size": [300, 100], "background": "#000000", "layers": [
        {"type": "group", "w": 300, "h": 100, "content": [100, 50],
         "children": [{"type": "rect", "x": 10, "y": 10, "w": 10, "h": 10, "fill": "#ffffff"}]}]})"));
    gui.tick(0);
    const uint32_t* px = gui.render(300, 100);
    // The child's 10 to 20 becomes x 30 to 60 (times 3) and y 20 to 40 (times 2).
    EXPECT_TRUE(near(pixelAt(px, 300, 31, 21, false), kWhite));
    EXPECT_TRUE(near(pixelAt(px, 300, 59, 39, false), kWhite));
    EXPECT_TRUE(near(pixelAt(px, 300, 61, 30, false), kBlack));
    EXPECT_TRUE(near(pixelAt(px, 300, 45, 41, false), kBlack));
    const auto boxes = gui.layerBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // Were the scale applied to the group itself, 300 would become 900 here. The child's left edge
    // does carry it: 10 * 3 = 30.
    EXPECT_FLOAT_EQ(boxes[0].quad[2], 300)
        << "the content scale is not part of the group's own box";
    EXPECT_FLOAT_EQ(boxes[1].quad[0], 30);
}

TEST_F(LayerBuild, ImageWithoutSourceShowsTheDashedPlaceholder) {
    const uint32_t* px = draw(R"([{"type": "image", "x": 10, "y": 10, "w": 80, "h": 80}])");
    // The outline runs along x = 11 (inset by 1); dashes of 5 on, 4 off.
    int lit = 0, dark = 0;
    // 60 rows at a period of 9 give about 33 lit and 27 dark ones. The bounds below are far lower
    // because blurred dash ends may fall on either side of 40.
    for (int y = 20; y < 80; ++y) (at(px, 11, y).r > 40 ? lit : dark)++;
    EXPECT_GT(lit, 15);
    EXPECT_GT(dark, 10) << "the outline is dashed";
    EXPECT_TRUE(near(at(px, 50, 50), kBlack)) << "the placeholder is not filled";
    EXPECT_NE(draw(R"([{"type": "image", "w": 1, "h": 1}])"), nullptr) << "a 1 x 1 image";
}

TEST_F(LayerBuild, EllipseAndRoundedRect) {
    const uint32_t* px = draw(R"([{"type": "ellipse", "w": 100, "h": 50, "fill": "#ffffff"},
        {"type": "rect", "y": 50, "w": 100, "h": 50, "radius": 20, "fill": "#ffffff",
         "stroke": {"color": "#ff0000", "width": 4}}])");
    EXPECT_TRUE(near(at(px, 50, 25), kWhite));
    // Inside the box but outside the curve, as the next point is for the radius of 20: (1, 51)
    // lies about 27 from the corner's centre at (20, 70).
    EXPECT_TRUE(near(at(px, 2, 2), kBlack));
    EXPECT_TRUE(near(at(px, 1, 51), kBlack)) << "the rounded corner";
    EXPECT_TRUE(near(at(px, 50, 99), {255, 0, 0, 255}, 20)) << "the stroke along the bottom";
}

TEST_F(LayerBuild, PresetButtonGeneratesItsLookOnlyWithoutChildren) {
    const uint32_t* px = draw(R"([{"type": "presetButton", "action": "next", "x": 10, "y": 10,
                                   "w": 40, "h": 30}])");
    EXPECT_TRUE(near(at(px, 12, 25), {0x2a, 0x2d, 0x33, 255}, 2));
    EXPECT_GT(litPixels(px, 10, 10, 50, 40), 5) << "the '>' text";
    px = draw(R"([{"type": "presetButton", "action": "prev", "w": 40, "h": 30,
                   "children": [{"type": "rect", "w": 10, "h": 10, "fill": "#ffffff"}]}])");
    // (20, 20) lies in the 40 x 30 button but beyond its child, so black shows that no generated
    // fill was added.
    EXPECT_TRUE(near(at(px, 20, 20), kBlack));
    EXPECT_TRUE(near(at(px, 5, 5), kWhite));
}

TEST_F(LayerBuild, BlendModeIsSetOnTheLayer) {
    const uint32_t* px = draw(R"([{"type": "rect", "fill": "#ff8000"},
        {"type": "rect", "w": 50, "fill": "#808080", "blend": "multiply"}])");
    // Multiply takes the product over 255: 255 * 128 / 255 = 128, 128 * 128 / 255 = 64, and 0
    // stays 0. Beyond x 50 the lower layer is unchanged.
    EXPECT_TRUE(near(at(px, 25, 50), {128, 64, 0, 255}, 3));
    EXPECT_TRUE(near(at(px, 75, 50), {255, 128, 0, 255}));
}

TEST_F(LayerBuild, MaskCoversTheLayerAndItsChildrenInItsOwnCoordinates) {
    // The mask: left half white, right half black; luma keeps only the left half.
    const uint32_t* px = draw(R"([{"type": "group", "x": 20, "y": 20, "w": 60, "h": 60,
        "children": [{"type": "rect", "fill": "#ffffff"}],
        "mask": {"mode": "luma", "layer": {"type": "group", "children": [
            {"type": "rect", "fill": "#000000"},
            {"type": "rect", "w": 30, "fill": "#ffffff"}]}}}])");
    // The mask's x 0 to 30 is the layout's 20 to 50, so x 25 is kept; at x 60 the mask is black,
    // which luma reads as nothing.
    EXPECT_TRUE(near(at(px, 25, 50), kWhite));
    EXPECT_TRUE(near(at(px, 60, 50), kBlack));
    EXPECT_TRUE(near(at(px, 10, 50), kBlack)) << "nothing outside the masked layer";
    // An alpha mask without size covers exactly the masked layer's box.
    px = draw(R"([{"type": "rect", "x": 20, "y": 20, "w": 40, "h": 40, "fill": "#ffffff",
        "mask": {"layer": {"type": "rect", "fill": "#ffffff"}}}])");
    EXPECT_TRUE(near(at(px, 21, 21), kWhite));
    EXPECT_TRUE(near(at(px, 58, 58), kWhite));
    EXPECT_TRUE(near(at(px, 62, 62), kBlack));
}

TEST_F(LayerBuild, TextLayersScaleWithTheRender) {
    gui.load(projectWithGui(R"({"size": [100, 100], "background": "#000000", "layers": [
        {"type": "text", "text": "H", "size": 20, "color": "#ffffff"}]})"));
    gui.tick(0);
    const uint32_t* px = gui.render(100, 100);
    int small = 0;
    for (int i = 0; i < 100 * 100; ++i) small += (px[i] & 0xff) > 128;
    px = gui.render(200, 200);
    int large = 0;
    for (int i = 0; i < 200 * 200; ++i) large += (px[i] & 0xff) > 128;
    EXPECT_GT(small, 20);
    // The ratio may lie from 3 to 5, since edge pixels crossing 128 do not scale exactly.
    EXPECT_NEAR(static_cast<double>(large) / small, 4.0, 1.0)
        << "twice the size, four times the area";
}

TEST_F(LayerBuild, LabelsAndPresetNamesShowTheirTextsAtTheFirstTick) {
    ParameterSpec gain = testing::makeParam("gain", -60, 12, 2.5);
    gain.unit = "dB";
    gain.decimals = 1;
    host.addParam(gain);
    gui.load(projectWithGui(R"({"layers": [
        {"type": "label", "param": "gain", "format": "{value} {unit}", "w": 100, "h": 20},
        {"type": "presetName", "y": 30, "w": 100, "h": 20}]})"));
    // Narrowed and cleared after the load, so the list holds just the calls of these three kinds
    // that the first tick makes.
    host.recordOnly = {"paramText", "presetName", "presetModified"};
    host.calls.clear();
    EXPECT_TRUE(gui.tick(0));
    const std::vector<std::string> expected = {"paramText 0 2.5", "presetName", "presetModified"};
    EXPECT_EQ(host.calls, expected);
    // 600 x 400 is the design size a layout without size gets. Rendering between the ticks means
    // the second one starts from a drawn frame.
    gui.render(600, 400);
    EXPECT_FALSE(gui.tick(0)) << "unchanged texts do not redraw";
    host.preset = "Warm";
    host.modified = true;
    EXPECT_TRUE(gui.tick(0));
}

}  // namespace
}  // namespace orvane::gui
