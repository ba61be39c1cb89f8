// The facade: render sizes, dirty tracking, pixel formats, stride, the vector layer's user
// count, tree queries and imageSize.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/testing/temp_folder.h"
#include "gui/gui.h"
#include "gui/testing/gui_fixture.h"
#include "gui/vg_use.h"

namespace orvane::gui {
namespace {

using namespace testing;  // the renderer's test helpers

// Exercises a Gui through its public calls, mostly with tiny layouts whose pixels can be worked
// out by hand. The usual path is to load a layout, tick it so that the layers are placed, render,
// and then look at pixels, stride, layer corners or changed areas. Several tests lean on the dirty
// flag: a load or a moved layer sets it, a successful render clears it, and tick() shows it. The
// lifetime and picture-size tests stand apart and watch the vector layer's user count.
std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// host is declared before gui because the Gui keeps a reference to it: members are built in this
// order and destroyed in reverse.
class GuiFacade : public ::testing::Test {
protected:
    RecordingHost host;
    Gui gui{host};

    void loadGui(const std::string& json) { gui.load(projectWithGui(json)); }
};

// The sizes cover a zero side, a negative side, two negative sides and 16385, one above the limit,
// next to a valid 10. Refusal comes before the target is set, so the stride stays 0 as well.
TEST_F(GuiFacade, RenderRefusesEmptyNegativeAndHugeSidesAndKeepsDirty) {
    loadGui(R"({"layers": []})");
    for (auto [w, h] : {std::pair{0, 300}, {300, -1}, {-5, -5}, {Gui::kMaxRenderSide + 1, 10}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        EXPECT_EQ(gui.render(w, h), nullptr);
        EXPECT_EQ(gui.stride(), 0);
    }
    EXPECT_TRUE(gui.tick(0)) << "refused renders must leave the load's dirty flag set";
}

TEST_F(GuiFacade, TwoRendersWithoutChangeReturnTheSameBufferAndDrawOnce) {
    loadGui(R"({"layers": [], "background": "#204060"})");
    const uint32_t* first = gui.render(60, 40);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(gui.tick(0.016));
    // Scribble on the buffer: a second render that drew would paint over it.
    const_cast<uint32_t*>(first)[0] = 0x01020304;
    const uint32_t* second = gui.render(60, 40);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second[0], 0x01020304u);
    // A new size draws again.
    const uint32_t* third = gui.render(30, 20);
    ASSERT_NE(third, nullptr);
    // The 60 x 40 block can be reused for 30 x 20, so pixel 0 may be the scribbled word; the
    // background colour shows that it was filled and drawn again.
    EXPECT_EQ(third[0], 0xff204060u);
    EXPECT_EQ(gui.stride(), 30);
}

TEST_F(GuiFacade, EmptyLayoutIsTheBackgroundInBothPixelFormats) {
    loadGui(R"({"layers": [], "background": "#336699"})");
    const uint32_t* argb = gui.render(8, 8);
    ASSERT_NE(argb, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(argb[i], 0xff336699u) << "pixel " << i;

    gui.setRgbaOutput(true);
    EXPECT_EQ(gui.stride(), 0);
    const uint32_t* rgba = gui.render(8, 8);
    ASSERT_NE(rgba, nullptr);
    const unsigned char expected[4] = {0x33, 0x66, 0x99, 0xff};
    // Compared as bytes, since the RGBA format is defined by byte order; as a word the same pixel
    // reads 0xff996633 on a little-endian machine.
    for (int i = 0; i < 64; ++i) ASSERT_EQ(std::memcmp(rgba + i, expected, 4), 0) << "pixel " << i;
}

// Alpha 0x80 scales red to 255 * 128 / 255 = 128 in the premultiplied format, while the straight
// one keeps 255. The tolerance of 1 leaves room for rounding.
TEST_F(GuiFacade, TranslucentBackgroundIsPremultipliedOnlyInArgb) {
    loadGui(R"({"layers": [], "background": "#ff000080"})");
    const uint32_t* argb = gui.render(4, 4);
    ASSERT_NE(argb, nullptr);
    EXPECT_TRUE(
        near(Rgba{int(argb[0] >> 24), int((argb[0] >> 16) & 0xff), 0, 0}, {0x80, 0x80, 0, 0}, 1));
    gui.setRgbaOutput(true);
    const uint32_t* rgba = gui.render(4, 4);
    EXPECT_TRUE(near(pixelAt(rgba, 4, 1, 1, true), {255, 0, 0, 0x80}, 1));
}

// With no tree there is no root paint to draw, yet render() still allocates and targets a zeroed
// buffer. The tree queries must cope with the missing root too.
TEST_F(GuiFacade, RenderBeforeALoadIsACleanBuffer) {
    const uint32_t* px = gui.render(5, 5);
    ASSERT_NE(px, nullptr);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(px[i], 0u);
    EXPECT_TRUE(gui.layerBoxes().empty());
    EXPECT_FALSE(gui.moveLayer("$.gui.layers[0]", 1, 1));
}

TEST_F(GuiFacade, TickIsFalseBeforeALoadAndTrueAfterIt) {
    EXPECT_FALSE(gui.tick(0.01));
    EXPECT_EQ(gui.stride(), 0);
    loadGui(R"({"layers": []})");
    EXPECT_TRUE(gui.tick(0.01));
    ASSERT_NE(gui.render(10, 10), nullptr);
    EXPECT_EQ(gui.stride(), 10);
    EXPECT_FALSE(gui.tick(0.01));
    // The same document again: the size asked for does not change, so only the load can account
    // for the stride of 0 and the new dirty flag.
    loadGui(R"({"layers": []})");
    EXPECT_EQ(gui.stride(), 0) << "a load re-targets the canvas at the next render";
    EXPECT_TRUE(gui.tick(0.01));
}

TEST_F(GuiFacade, RenderScalesTheDesignToThePixelSizePerAxis) {
    loadGui(R"({"size": [100, 100], "background": "#000000",
                "layers": [{"type": "rect", "x": 50, "w": 50, "h": 50, "fill": "#ffffff"}]})");
    gui.tick(0);                                // places the layers
    const uint32_t* px = gui.render(200, 100);  // x scaled by 2, y by 1
    ASSERT_NE(px, nullptr);
    EXPECT_TRUE(near(pixelAt(px, 200, 105, 10, false), {255, 255, 255, 255}));
    EXPECT_TRUE(near(pixelAt(px, 200, 95, 10, false), {0, 0, 0, 255}));
    // The rect covers pixels 100..200 by 0..50. Row 55 lies just below it; had y been scaled by 2
    // as well, the rect would reach row 100 and this pixel would be white.
    EXPECT_TRUE(near(pixelAt(px, 200, 150, 55, false), {0, 0, 0, 255}));
}

TEST(GuiLifetime, TheVectorLayerStartsForTheFirstUserAndStopsAfterTheLast) {
    const int before = vgUsers();
    RecordingHost host;
    {
        auto a = std::make_unique<Gui>(host);
        auto b = std::make_unique<Gui>(host);
        EXPECT_EQ(vgUsers(), before + 2);
        a.reset();
        EXPECT_EQ(vgUsers(), before + 1);
    }
    EXPECT_EQ(vgUsers(), before);
    // A new start registers the built-in font again: text still draws.
    Gui third(host);
    third.load(projectWithGui(R"({"size": [100, 50], "background": "#000000", "layers": [
        {"type": "text", "text": "HHHH", "size": 30, "color": "#ffffff"}]})"));
    const uint32_t* px = third.render(100, 50);
    ASSERT_NE(px, nullptr);
    int lit = 0;
    // White text on black: the low byte is blue, and above 128 means that a glyph covers more than
    // about half of the pixel.
    for (int i = 0; i < 100 * 50; ++i) lit += (px[i] & 0xff) > 128;
    EXPECT_GT(lit, 100) << "text in the built-in font draws pixels";
}

// Boxes come in document order with a parent before its children. Corners are in design units, not
// relative to the parent: the child at 5, 5 in a group at 10, 20 starts at 15, 25.
TEST_F(GuiFacade, LayerBoxesListDocumentLayersWithTheirCorners) {
    loadGui(R"({"layers": [
        {"type": "group", "x": 10, "y": 20, "w": 100, "h": 50, "children": [
            {"type": "rect", "x": 5, "y": 5, "w": 10, "h": 10, "visible": false}]},
        {"type": "presetButton", "action": "next", "x": 300, "y": 0, "w": 40, "h": 20},
        {"type": "rect", "opacity": 0, "rotation": 90, "x": 0, "y": 0, "w": 20, "h": 10}]})");
    gui.tick(0);
    const auto boxes = gui.layerBoxes();
    ASSERT_EQ(boxes.size(), 4u) << "the preset button's generated look is not listed";
    EXPECT_EQ(boxes[0].path, "$.gui.layers[0]");
    EXPECT_EQ(boxes[1].path, "$.gui.layers[0].children[0]");
    EXPECT_EQ(boxes[2].path, "$.gui.layers[1]");
    EXPECT_EQ(boxes[3].path, "$.gui.layers[2]");
    const float group[8] = {10, 20, 110, 20, 110, 70, 10, 70};
    const float child[8] = {15, 25, 25, 25, 25, 35, 15, 35};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(boxes[0].quad[i], group[i]) << i;
        EXPECT_FLOAT_EQ(boxes[1].quad[i], child[i]) << i;
    }
    // Rotated 90 degrees about its centre (10, 5): the corner (0, 0) goes to (15, -5).
    EXPECT_NEAR(boxes[3].quad[0], 15, 1e-4);
    // From the centre the corner is (-10, -5); a quarter turn with y pointing down makes it (5,
    // -10), which added to (10, 5) gives (15, -5).
    EXPECT_NEAR(boxes[3].quad[1], -5, 1e-4);
    EXPECT_TRUE(boxes[0].visible);
    EXPECT_FALSE(boxes[1].visible);
    EXPECT_TRUE(boxes[2].visible);
    EXPECT_FALSE(boxes[3].visible) << "opacity 0 counts as hidden";
}

// Eleven groups make the paths of layers[1] and layers[10] share their beginning, so a loose match
// could move the wrong layer. Each group adds two boxes, itself and its child, so layers[i] is box
// 2i: layers[10] is box 20 and its child box 21.
TEST_F(GuiFacade, MoveLayerFindsTheExactPathAndMovesAfterTheNextTick) {
    std::string layers;
    for (int i = 0; i < 11; ++i)
        layers += std::string(i ? "," : "") +
                  R"({"type": "group", "children": [{"type": "rect", "w": 5, "h": 5}]})";
    loadGui(R"({"layers": [)" + layers + "]}");
    gui.tick(0);
    EXPECT_TRUE(gui.moveLayer("$.gui.layers[10].children[0]", 30, 40));
    EXPECT_TRUE(gui.moveLayer("$.gui.layers[1]", 7, 8));
    EXPECT_FALSE(gui.moveLayer("$.gui.layers[11]", 1, 1));
    EXPECT_FALSE(gui.moveLayer("$.gui.layers[1].children[3]", 1, 1));
    EXPECT_TRUE(gui.tick(0)) << "a moved layer is redrawn";
    const auto boxes = gui.layerBoxes();
    EXPECT_FLOAT_EQ(boxes[2].quad[0], 7);   // layers[1]
    EXPECT_FLOAT_EQ(boxes[3].quad[0], 7);   // its child moves with it
    // The path of layers[10] is a prefix of the child path moved above, yet the group must not
    // move.
    EXPECT_FLOAT_EQ(boxes[20].quad[0], 0);  // layers[10] stays
    EXPECT_FLOAT_EQ(boxes[21].quad[0], 30);
    EXPECT_FLOAT_EQ(boxes[21].quad[1], 40);
}

TEST_F(GuiFacade, ChangedAreasHoldEveryPixelTheLastRenderChanged) {
    loadGui(R"({"size": [200, 160], "layers": [
        {"type": "rect", "x": 10, "y": 10, "w": 20, "h": 20, "fill": "#ff0000"},
        {"type": "rect", "x": 150, "y": 120, "w": 30, "h": 30, "fill": "#00ff00"}]})");
    const auto whole = [](int w, int h) {
        const std::vector<Gui::PixelBox> boxes = {{0, 0, w, h}};
        return boxes;
    };
    const auto same = [](const std::vector<Gui::PixelBox>& a, const std::vector<Gui::PixelBox>& b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](auto p, auto q) {
                   return p.x == q.x && p.y == q.y && p.w == q.w && p.h == q.h;
               });
    };
    ASSERT_NE(gui.render(200, 160), nullptr);
    EXPECT_TRUE(same(gui.changedAreas(), whole(200, 160))) << "the first render";
    gui.render(200, 160);
    EXPECT_TRUE(gui.changedAreas().empty()) << "nothing to draw";

    const uint32_t* p = gui.render(200, 160);
    // A copy, because the next render draws into the same buffer.
    const std::vector<uint32_t> before(p, p + 200 * 160);
    ASSERT_TRUE(gui.moveLayer("$.gui.layers[0]", 40, 30));
    gui.tick(0);
    p = gui.render(200, 160);
    const std::vector<Gui::PixelBox> areas = gui.changedAreas();
    ASSERT_FALSE(areas.empty());
    int changed = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 200; ++x) {
            if (p[y * 200 + x] == before[static_cast<size_t>(y * 200 + x)]) continue;
            ++changed;
            const bool inside = std::any_of(areas.begin(), areas.end(), [&](const auto& a) {
                return x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h;
            });
            ASSERT_TRUE(inside) << "pixel " << x << ", " << y;
        }
    // Two places of 20 x 20 that do not overlap hold 800 pixels; the bound is a looser 600.
    EXPECT_GE(changed, 2 * 20 * 20 - 2 * 10 * 10) << "the old and the new place";
    int covered = 0;
    for (const auto& a : areas) covered += a.w * a.h;
    // The limit is 8000 pixels. One box around both places of the red rect, 10..60 by 10..50,
    // holds 2000, while a box reaching to the far corner of the green one would hold 170 * 140 =
    // 23800. Overlaps count twice, so the sum is never too small.
    EXPECT_LT(covered, 200 * 160 / 4) << "the green rect's corner is not drawn again";

    ASSERT_NE(gui.render(100, 80), nullptr);
    EXPECT_TRUE(same(gui.changedAreas(), whole(100, 80))) << "a new size";
}

// Nothing lies under the point for two reasons in turn: no layout at all, then a rect given no
// size.
TEST_F(GuiFacade, CursorIsAnArrowWithoutALayerUnderThePoint) {
    EXPECT_EQ(gui.cursorAt(10, 10), 0);
    loadGui(R"({"layers": [{"type": "rect"}]})");
    EXPECT_EQ(gui.cursorAt(10, 10), 0);
}

TEST(GuiImageSize, ReadsJpegHeadersAndOtherPicturesThroughTheVectorLayer) {
    orvane::testing::TempFolder folder;
    const std::string svg = folder.write(
        "pic.svg", bytesOf(R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20"/>)"));
    float w = 0, h = 0;
    EXPECT_TRUE(Gui::imageSize(svg, w, h));
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);

    // A 3 x 2 baseline JPEG: its size comes from the header.
    const std::vector<unsigned char> jpegBytes = {
        0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00,
        0x01, 0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x10, 0x0b, 0x0c, 0x0e, 0x0c,
        0x0a, 0x10, 0x0e, 0x0d, 0x0e, 0x12, 0x11, 0x10, 0x13, 0x18, 0x28, 0x1a, 0x18, 0x16, 0x16,
        0x18, 0x31, 0x23, 0x25, 0x1d, 0x28, 0x3a, 0x33, 0x3d, 0x3c, 0x39, 0x33, 0x38, 0x37, 0x40,
        0x48, 0x5c, 0x4e, 0x40, 0x44, 0x57, 0x45, 0x37, 0x38, 0x50, 0x6d, 0x51, 0x57, 0x5f, 0x62,
        0x67, 0x68, 0x67, 0x3e, 0x4d, 0x71, 0x79, 0x70, 0x64, 0x78, 0x5c, 0x65, 0x67, 0x63, 0xff,
        0xdb, 0x00, 0x43, 0x01, 0x11, 0x12, 0x12, 0x18, 0x15, 0x18, 0x2f, 0x1a, 0x1a, 0x2f, 0x63,
        0x42, 0x38, 0x42, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
        0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
        0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
        0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x02,
        0x00, 0x03, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xc4, 0x00,
        0x15, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x05, 0xff, 0xc4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xc4, 0x00,
        0x15, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x05, 0x06, 0xff, 0xc4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xda, 0x00,
        0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0x8a, 0x00, 0xb5, 0xe3,
        0xff, 0xd9};
    const std::string jpeg = folder.write("pic.jpg", jpegBytes);
    EXPECT_TRUE(Gui::imageSize(jpeg, w, h));
    // w and h held 30 and 20 from the SVG, so these values were written by this call.
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);

    // A 3-byte file that begins like a JPEG is not one: the vector layer refuses it.
    const std::string shortJpeg = folder.write("short.jpg", {0xFF, 0xD8, 0xFF});
    EXPECT_FALSE(Gui::imageSize(shortJpeg, w, h));
    // A JPEG whose header does not decode.
    const std::string badJpeg = folder.write("bad.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0});
    EXPECT_FALSE(Gui::imageSize(badJpeg, w, h));
    EXPECT_FALSE(Gui::imageSize(folder.file("missing.png"), w, h));
    EXPECT_FALSE(Gui::imageSize(folder.path(), w, h)) << "a folder is not a picture";
    // An absolute 0, unlike the lifetime test: it holds only while no Gui is alive in the process,
    // and this test creates none.
    EXPECT_EQ(vgUsers(), 0) << "imageSize releases its vector-layer user";
}

}  // namespace
}  // namespace orvane::gui
