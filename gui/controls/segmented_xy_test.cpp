// The segmented control (cell geometry, the highlighted choice, text sizes, errors) and the xy
// pad's lines and handle following its parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "gui/gui_impl.h"
#include "gui/testing/gui_fixture.h"

namespace orvane::gui {
namespace {

using namespace testing;  // the renderer's test helpers

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kNormal{0x2a, 0x2d, 0x33, 255};
constexpr Rgba kActive{0x7c, 0x3a, 0xed, 255};

// The parameters are registered before any layout loads, because the builder looks them up by
// name. Two carry labels and can drive a segmented control; gain and pan have none and serve the
// pad and the error cases.
class SegmentedControls : public ::testing::Test {
protected:
    RecordingHost host;
    // Declared after host, so it is built later and destroyed earlier than the host it takes.
    Gui::Impl gui{host};
    int mode = host.addParam(makeChoiceParam("mode", {"Low", "Mid", "High"}));
    int onOff = host.addParam(makeChoiceParam("on", {"Off", "On"}));
    int gain = host.addParam(makeParam("gain", 0, 1, 0.5));
    int pan = host.addParam(makeParam("pan", -1, 1, 0));

    // The default size suits the tests that read pixels with a row width of 300; a test that
    // passes another size must use that width in pixelAt.
    void load(const std::string& layers, int w = 300, int h = 100) {
        gui.load(projectWithGui(R"({"size": [)" + std::to_string(w) + ", " + std::to_string(h) +
                                R"(], "background": "#000000", "layers": )" + layers + "}"));
    }
    Layer& top(size_t i) { return *gui.root->children.at(i); }
    // The translation of each cell scene of a segmented layer.
    std::vector<std::pair<float, float>> cellOffsets(const Layer& layer) {
        std::vector<std::pair<float, float>> offsets;
        for (const tvg::Paint* cell : layer.scene->paints()) {
            // e13 and e23 are the x and y translation of the matrix. The cast is needed because
            // transform() is not const; the cell is only read.
            const tvg::Matrix m = const_cast<tvg::Paint*>(cell)->transform();
            offsets.emplace_back(m.e13, m.e23);
        }
        return offsets;
    }
};

// Cells divide what is left after the gaps, and each starts one cell plus one gap after the last.
// The row has cells of (300 - 4) / 3; the column has (60 - 12) / 3 = 16 with a step of 22. The
// third control is square and stays a row because the builder asks for h > w.
TEST_F(SegmentedControls, SegmentedCellsShareTheLengthLessTheGaps) {
    load(R"([{"type": "segmented", "param": "mode", "w": 300, "h": 30},
             {"type": "segmented", "param": "mode", "y": 40, "w": 30, "h": 60,
              "style": {"gap": 6}, "orientation": "vertical"},
             {"type": "segmented", "param": "on", "x": 100, "y": 40, "w": 40, "h": 40}])");
    EXPECT_FALSE(top(0).vertical);
    EXPECT_EQ(top(0).segments, 3);
    const auto row = cellOffsets(top(0));
    ASSERT_EQ(row.size(), 3u);
    EXPECT_FLOAT_EQ(row[1].first, 296.0f / 3 + 2);
    EXPECT_FLOAT_EQ(row[2].first, 2 * (296.0f / 3 + 2));
    EXPECT_EQ(row[2].second, 0);
    const auto column = cellOffsets(top(1));
    ASSERT_EQ(column.size(), 3u);
    EXPECT_FLOAT_EQ(column[1].second, 16 + 6);
    EXPECT_EQ(column[1].first, 0);
    EXPECT_FALSE(top(2).vertical) << "a square segmented control is a row";

    gui.tick(0);
    const uint32_t* px = gui.render(300, 100);
    // The sample points keep clear of the centred labels and the rounded corners. Gap pixels get a
    // tolerance of 40 for smoothed edges nearby.
    auto at = [&](int x, int y) { return pixelAt(px, 300, x, y, false); };
    EXPECT_TRUE(near(at(10, 15), kActive)) << "the value 0 is the first cell";
    EXPECT_TRUE(near(at(150, 3), kNormal));
    EXPECT_TRUE(near(at(99, 15), kBlack, 40)) << "the gap after 98.67 units";
    EXPECT_TRUE(near(at(200, 15), kBlack, 40)) << "the gap after 197.33 units";
    EXPECT_TRUE(near(at(202, 15), kNormal));
    EXPECT_TRUE(near(at(15, 41), kActive)) << "the first cell of the column is 16 high";
    EXPECT_TRUE(near(at(15, 55), kActive)) << "and ends at 56";
    EXPECT_TRUE(near(at(15, 56), kBlack, 40));
    EXPECT_TRUE(near(at(3, 59), kBlack, 40));
    EXPECT_TRUE(near(at(3, 70), kNormal)) << "the second cell starts at 62";
}

TEST_F(SegmentedControls, SegmentedHighlightsTheCellOfTheValue) {
    // A radius of 0 fills the corners, so the points 3 units in from either end show the plain
    // fill of the first and last cell.
    load(R"([{"type": "segmented", "param": "on", "w": 200, "h": 20,
              "style": {"radius": 0, "fill": "#0000ff", "activeFill": "#00ff00"}}])",
         200, 50);
    // Sets the value, lets the tick carry it to onNorm and returns the colours of the left and
    // right cell. Both are checked so that exactly one of them is active each time.
    auto cellsAt = [&](double value) {
        host.values[onOff] = value;
        gui.tick(0);
        const uint32_t* px = gui.render(200, 50);
        return std::make_pair(pixelAt(px, 200, 3, 3, false), pixelAt(px, 200, 196, 3, false));
    };
    const Rgba blue{0, 0, 255, 255}, green{0, 255, 0, 255};
    EXPECT_EQ(cellsAt(0), std::make_pair(green, blue));
    EXPECT_EQ(cellsAt(1), std::make_pair(blue, green));
    EXPECT_EQ(cellsAt(0.5), std::make_pair(blue, green)) << "half way rounds up";
    EXPECT_EQ(cellsAt(0.49), std::make_pair(green, blue));
}

TEST_F(SegmentedControls, SegmentedLabelsShrinkToTheCellButNotBelowSix) {
    // Text sizes differ in the width of the inked label: compare the lit columns of each cell.
    host.params[mode].labels = {"A", "B", "C"};
    load(R"([{"type": "segmented", "param": "mode", "w": 300, "h": 40, "size": 30,
              "style": {"fill": "#000000", "activeFill": "#000000", "color": "#ffffff"}}])",
         300, 50);
    // Counts the columns between x0 and x1 that hold a bright pixel. Both fills are black, so only
    // label ink in "color" can pass the limit of 128.
    auto inkWidth = [&](int x0, int x1) {
        gui.tick(0);
        const uint32_t* px = gui.render(300, 50);
        int lit = 0;
        for (int x = x0; x < x1; ++x) {
            bool any = false;
            for (int y = 0; y < 40; ++y) any |= pixelAt(px, 300, x, y, false).r > 128;
            lit += any;
        }
        return lit;
    };
    // Selecting the last cell gives it the dark default active colour and leaves the measured
    // first cell in its normal white.
    host.values[mode] = 2;  // the first two cells draw their labels in "color"
    // Columns 0 to 97 lie within the first cell, which is 98.67 wide, so the same letter A is
    // measured in all three layouts.
    const int large = inkWidth(0, 98);
    gui.load(projectWithGui(R"({"size": [300, 50], "background": "#000000", "layers": [
        {"type": "segmented", "param": "mode", "w": 300, "h": 40, "size": 12,
         "style": {"fill": "#000000", "activeFill": "#000000", "color": "#ffffff"}}]})"));
    const int twelve = inkWidth(0, 98);
    EXPECT_GT(large, twelve + 3) << "size 30 fits a one-letter cell 98 wide";
    // A long label, drawn dark in the selected last cell, shrinks every label to size 6.
    host.params[mode].labels = {"A", "B", std::string(40, 'W')};
    gui.load(projectWithGui(R"({"size": [300, 50], "background": "#000000", "layers": [
        {"type": "segmented", "param": "mode", "w": 300, "h": 40, "size": 30,
         "style": {"fill": "#000000", "activeFill": "#000000", "color": "#ffffff"}}]})"));
    const int floor = inkWidth(0, 98);
    EXPECT_GT(floor, 0);
    EXPECT_LT(floor, twelve);
}

// The texts are prefixes, as rfind at position 0 shows, so colour errors fix only the path. The
// "#zzz" case sits on the layer itself and not in its style: that colour is still parsed although
// the cells take theirs from the style.
TEST_F(SegmentedControls, SegmentedAndPadLayoutErrors) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type": "segmented"})", "$.gui.layers[0]: missing 'param'"},
        {R"({"type": "segmented", "param": "nope"})",
         "$.gui.layers[0].param: unknown parameter 'nope'"},
        {R"({"type": "segmented", "param": "gain"})",
         "$.gui.layers[0].param: needs a control with options (a switch-type control)"},
        {R"({"type": "segmented", "param": "mode", "style": {"gap": "2"}})",
         "$.gui.layers[0].style.gap: must be a number"},
        {R"({"type": "segmented", "param": "mode", "size": true})",
         "$.gui.layers[0].size: must be a number"},
        {R"({"type": "segmented", "param": "mode", "style": {"activeColor": "red"}})",
         "$.gui.layers[0].style.activeColor: "},
        {R"({"type": "segmented", "param": "mode", "style": {"activeFill": 3}})",
         "$.gui.layers[0].style.activeFill: "},
        {R"({"type": "segmented", "param": "mode", "color": "#zzz"})", "$.gui.layers[0].color: "},
        {R"({"type": "xy"})", "$.gui.layers[0]: needs 'paramX' and/or 'paramY' (parameter ids)"},
        {R"({"type": "xy", "paramX": "gain", "paramY": "nope"})",
         "$.gui.layers[0].paramY: unknown parameter 'nope'"},
    };
    for (const auto& [layer, error] : cases) {
        SCOPED_TRACE(layer);
        const std::string text = errorOf([&] { load(std::string("[") + layer + "]"); });
        EXPECT_EQ(text.rfind(error, 0), 0u) << text;
    }
}

// The pad's own drawing over a plain group: its background panel comes from the control
// backgrounds of another part of the renderer, so the pad is put together here from its parts.
class Pad : public SegmentedControls {
protected:
    // The group supplies a 200 x 100 box at x 50. Kind and parameters are set before buildPad, as
    // they are part of the layer it works on. A parameter left out of the JSON is accepted here,
    // so a pad may have one axis.
    Layer& pad(const std::string& json) {
        load(R"([{"type": "group", "x": 50, "y": 0, "w": 200, "h": 100}])");
        Layer& layer = top(0);
        layer.kind = ControlKind::XY;
        const Json object = Json::parse(json);
        layer.param = gui.paramFor(object, "$.gui.layers[0]", false, "paramX");
        layer.paramY = gui.paramFor(object, "$.gui.layers[0]", false, "paramY");
        Gui::Impl::Build build;
        gui.buildPad(layer, object, "$.gui.layers[0]", build);
        return layer;
    }
    // The middle of the handle in window coordinates, so the pad's offset of 50 is included. It is
    // current only after a tick has updated world.
    static std::pair<float, float> centre(const Layer& handle) {
        return {handle.world.mapX(handle.w / 2, handle.h / 2),
                handle.world.mapY(handle.w / 2, handle.h / 2)};
    }
};

TEST_F(Pad, HandleFollowsBothParameters) {
    Layer& layer = pad(R"({"paramX": "gain", "paramY": "pan"})");
    ASSERT_EQ(layer.children.size(), 1u);
    const Layer& handle = *layer.children[0];
    EXPECT_EQ(handle.path, "$.gui.layers[0]") << "the default handle is part of the pad";
    EXPECT_EQ(handle.w, 16);
    gui.tick(0);
    EXPECT_EQ(centre(handle), std::make_pair(150.0f, 50.0f));
    host.values[gain] = 0.25;
    host.values[pan] = 1;
    EXPECT_TRUE(gui.tick(0));
    EXPECT_EQ(centre(handle), std::make_pair(100.0f, 0.0f)) << "moved in the same tick";
    host.values[pan] = -0.5;
    gui.tick(0);
    EXPECT_EQ(centre(handle), std::make_pair(100.0f, 75.0f));
    // 50 + 200 * 0.2525 = 100.5, the centre of pixel column 100.
    host.values[gain] = 0.2525;  // the value line at x 100.5 covers pixel 100 whole
    gui.tick(0);
    const uint32_t* px = gui.render(300, 100);
    EXPECT_TRUE(near(pixelAt(px, 300, 100, 75, false), {0xa8, 0x55, 0xf7, 255}, 3))
        << "the handle is drawn at the point";
    EXPECT_TRUE(near(pixelAt(px, 300, 100, 20, false), {56, 28, 82, 255}, 6))
        << "the vertical value line, #a855f7 at a third over black";
    EXPECT_TRUE(near(pixelAt(px, 300, 150, 20, false), {21, 22, 25, 255}, 6))
        << "the centre cross, half of pixel 150";
    EXPECT_TRUE(near(pixelAt(px, 300, 60, 20, false), kBlack));
}

// Without paramX the handle stays halfway across. Its x and y are in the pad's own space: 100 - 10
// / 2 = 95, and 0 - 4 / 2 = -2 for pan at its maximum, so it may stick out over the edge.
TEST_F(Pad, AMissingParameterKeepsItsAxisAtTheMiddle) {
    Layer& layer = pad(R"({"paramY": "pan", "handle": {"type": "rect", "w": 10, "h": 4},
                           "style": {"lines": "#ffffff00"}})");
    const Layer& handle = *layer.children[0];
    EXPECT_EQ(handle.path, "$.gui.layers[0].handle");
    host.values[pan] = 1;
    gui.tick(0);
    EXPECT_EQ(handle.x, 95) << "centred by its own size";
    EXPECT_EQ(handle.y, -2);
    // With pan at 1 the horizontal value line would run along the top row, which is why row 0 is
    // sampled away from the handle.
    const uint32_t* px = gui.render(300, 100);
    EXPECT_TRUE(near(pixelAt(px, 300, 60, 0, false), kBlack))
        << "a transparent line colour hides the value lines";
    // A changed value that no layer shows must not ask for a redraw, so the tick returns false.
    host.values[gain] = 1;  // not the pad's
    EXPECT_FALSE(gui.tick(0));
}

}  // namespace
}  // namespace orvane::gui
