// The overlay message and the badge: geometry, dirty tracking, and how they follow loads.
#include <gtest/gtest.h>

#include "gui/gui.h"
#include "gui/testing/gui_fixture.h"

namespace orvane::gui {
namespace {

using namespace testing;  // the renderer's test helpers

constexpr Rgba kBlack{0, 0, 0, 255};  // the backgrounds of these tests

class Overlay : public ::testing::Test {
protected:
    RecordingHost host;
    Gui gui{host};

    void SetUp() override { loadSize(600, 400); }
    void loadSize(int w, int h) {
        gui.load(projectWithGui(R"({"background": "#000000", "layers": [], "size": [)" +
                                std::to_string(w) + ", " + std::to_string(h) + "]}"));
        gui.tick(0);
    }
    // Renders at the design size and settles the dirty flag.
    const uint32_t* frame() {
        const uint32_t* px =
            gui.render(static_cast<int>(gui.designWidth()), static_cast<int>(gui.designHeight()));
        EXPECT_FALSE(gui.tick(0));
        return px;
    }
    Rgba at(const uint32_t* px, int x, int y) {
        return pixelAt(px, static_cast<int>(gui.designWidth()), x, y, false);
    }
    bool panelAt(const uint32_t* px, int x, int y) {
        return at(px, x, y).r > 120 && at(px, x, y).g < 60;
    }
};

TEST_F(Overlay, PanelHeightFollowsTheLineCount) {
    frame();
    gui.setOverlayMessage("first\nsecond\nthird");  // 3 lines: 16 x 3 + 18 = 66
    EXPECT_TRUE(gui.tick(0));
    const uint32_t* px = frame();
    // The panel colour (170, 32, 40) at alpha 235 over black.
    EXPECT_TRUE(near(at(px, 590, 64), {156, 29, 37, 255}, 3));
    EXPECT_TRUE(near(at(px, 590, 67), kBlack));
    EXPECT_TRUE(panelAt(px, 1, 1));
    EXPECT_TRUE(panelAt(px, 599, 1)) << "across the whole width";
}

TEST_F(Overlay, AWrappingInterfaceErrorKeepsEveryLineOnThePanel) {
    loadSize(320, 240);
    frame();
    // The plug-in's message for a layout it could not load.
    const std::string error = errorOf(
        [&] { gui.load(projectWithGui(R"({"size": [320, 240], "layers": [{"type": "Rect"}]})")); });
    gui.setOverlayMessage("Interface error \u2014 " + error);
    EXPECT_TRUE(gui.tick(0));
    const uint32_t* px = frame();
    // The panel ends where the left margin, which no text reaches, stops being panel.
    int panelEnd = 0;
    while (panelEnd < 240 && panelAt(px, 4, panelEnd)) ++panelEnd;
    ASSERT_GT(panelEnd, 16 * 1 + 18) << "the message wraps onto several lines";
    int firstInk = -1, lastInk = -1;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if (at(px, x, y).g > 200) {  // white text
                if (firstInk < 0) firstInk = y;
                lastInk = y;
            }
    ASSERT_GE(firstInk, 0);
    EXPECT_GT(lastInk - firstInk, 4 * 16) << "five lines or more";
    // Panel colour above the first line and below the last.
    for (int y : {0, firstInk - 2, lastInk + 2}) EXPECT_TRUE(panelAt(px, 4, y)) << y;
    EXPECT_LT(lastInk, panelEnd);
}

TEST_F(Overlay, SameTextIsNoChangeAndAnEmptyTextRemovesThePanel) {
    frame();
    gui.setOverlayMessage("");
    EXPECT_FALSE(gui.tick(0)) << "clearing when nothing is shown changes nothing";
    gui.setOverlayMessage("reloaded");
    EXPECT_TRUE(gui.tick(0));
    frame();
    gui.setOverlayMessage("reloaded");
    EXPECT_FALSE(gui.tick(0));
    gui.setOverlayMessage("");
    EXPECT_TRUE(gui.tick(0));
    const uint32_t* px = frame();
    EXPECT_TRUE(near(at(px, 5, 5), kBlack));
}

TEST_F(Overlay, BadgeSitsInTheBottomRightCornerAndFollowsLoads) {
    frame();
    gui.setBadge("LIVE LINK");  // 9 bytes: 81 x 18 at (511, 374)
    EXPECT_TRUE(gui.tick(0));
    const uint32_t* px = frame();
    EXPECT_TRUE(panelAt(px, 515, 383));
    EXPECT_TRUE(panelAt(px, 587, 383));
    EXPECT_TRUE(near(at(px, 594, 383), kBlack)) << "8 units from the right edge";
    EXPECT_TRUE(near(at(px, 550, 394), kBlack)) << "8 units above the bottom edge";
    EXPECT_TRUE(near(at(px, 550, 372), kBlack));
    gui.setBadge("LIVE LINK");
    EXPECT_FALSE(gui.tick(0)) << "the same badge text is no change";

    gui.setOverlayMessage("note");
    loadSize(800, 300);
    px = frame();
    EXPECT_TRUE(panelAt(px, 715, 283)) << "the badge moves to the new corner";
    EXPECT_TRUE(panelAt(px, 590, 5));
    EXPECT_TRUE(near(at(px, 700, 5), kBlack)) << "the overlay keeps its old width";
}

TEST_F(Overlay, BadgeIsSizedByBytes) {
    frame();
    gui.setBadge("\xC3\xA9\xC3\xA9");  // two characters, four bytes: 46 wide at x = 546
    const uint32_t* px = frame();
    EXPECT_TRUE(panelAt(px, 549, 383));
    EXPECT_TRUE(near(at(px, 543, 383), kBlack));
}

TEST_F(Overlay, StatusSurvivesLoadsAndStaysAboveTheLayout) {
    gui.setOverlayMessage("error");
    gui.load(projectWithGui(
        R"({"background": "#000000", "layers": [{"type": "rect", "fill": "#00ff00"}]})"));
    gui.tick(0);
    const uint32_t* px = frame();
    EXPECT_TRUE(panelAt(px, 300, 10)) << "the new layout goes below the overlay";
    EXPECT_TRUE(near(at(px, 300, 200), {0, 255, 0, 255}));
}

}  // namespace
}  // namespace orvane::gui
