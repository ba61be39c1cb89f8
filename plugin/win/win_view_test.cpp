// The Windows view under wine on a virtual X display: painting, the mapping
// of mouse messages to design units, the capture of a drag (and its loss),
// and the menus built from the seam's entries.
// The test fixtures first: windows.h defines "near" as a macro.
#include "gui/testing/gui_fixture.h"
#include "gui/testing/recording_host.h"
// then the view
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "plugin/win/win_dialogs.h"
#include "plugin/win/win_view.h"

namespace orvane::gui {
namespace {

using testing::makeParam;
using testing::projectWithGui;
using testing::RecordingHost;
using Calls = std::vector<std::string>;

class WinViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900,
                                 700, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        host.addParam(makeParam("gain", 0, 1, 0.25));
        gui.load(projectWithGui(
            R"({"size": [400, 300], "background": "#ff0000",
                "layers": [{"type": "slider", "param": "gain", "w": 200, "h": 20}]})"));
        view->setSize(800, 600);  // twice the design size
        ASSERT_TRUE(view->attach(parent));
        child = FindWindowExW(parent, nullptr, nullptr, nullptr);
        ASSERT_NE(child, nullptr);
        host.recordOnly = {"beginEdit", "performEdit", "endEdit"};
        host.calls.clear();
    }
    void TearDown() override {
        view.reset();
        if (parent) DestroyWindow(parent);
    }
    static LPARAM at(int x, int y) { return MAKELPARAM(x, y); }
    Calls take() { return std::exchange(host.calls, {}); }

    RecordingHost host;
    Gui gui{host};
    std::unique_ptr<PlatformView> view = makeWinView(gui);
    HWND parent = nullptr;
    HWND child = nullptr;
};

TEST_F(WinViewTest, AttachesAtItsSizeRendersAndPaints) {
    EXPECT_FALSE(view->attach(nullptr));
    RECT client{};
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    // The frame was rendered at the client size and a paint is due.
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(child, &update, FALSE));
    EXPECT_EQ(update.right, 800);
    EXPECT_EQ(update.bottom, 600);
    UpdateWindow(child);
    EXPECT_FALSE(GetUpdateRect(child, &update, FALSE));  // WM_PAINT validated it

    view->detach();
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(view->popupMenu({{"a", 0}}, 0, 0, 10, 10), -1);  // no window: no menu
}

TEST_F(WinViewTest, DragsInDesignUnitsWhileTheWindowHoldsTheCapture) {
    SendMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, at(100, 20));  // design (50, 10)
    EXPECT_EQ(GetCapture(), child);
    SendMessageW(child, WM_MOUSEMOVE, MK_LBUTTON, at(300, 400));  // design (150, 200)
    // Outside the window: still the drag.
    SendMessageW(child, WM_MOUSEMOVE, MK_LBUTTON, at(static_cast<WORD>(-50), 10));
    SendMessageW(child, WM_LBUTTONUP, 0, at(static_cast<WORD>(-50), 10));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(take(), Calls({"beginEdit 0", "performEdit 0 0.25", "performEdit 0 0.75",
                             "performEdit 0 0", "endEdit 0"}));
}

TEST_F(WinViewTest, LosingTheCaptureEndsTheOpenGesture) {
    SendMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, at(300, 20));  // design (150, 10)
    ASSERT_EQ(GetCapture(), child);
    SetCapture(parent);  // another window takes the mouse
    EXPECT_EQ(take(), Calls({"beginEdit 0", "performEdit 0 0.75", "endEdit 0"}));
    // The late release ends nothing more; the next press starts afresh.
    SendMessageW(child, WM_LBUTTONUP, 0, at(300, 20));
    ReleaseCapture();
    EXPECT_EQ(take(), Calls());
    SendMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, at(100, 20));
    SendMessageW(child, WM_LBUTTONUP, 0, at(100, 20));
    EXPECT_EQ(take(), Calls({"beginEdit 0", "performEdit 0 0.25", "endEdit 0"}));
}

TEST_F(WinViewTest, WheelPositionsComeFromTheScreen) {
    POINT screen{100, 20};  // design (50, 10): on the slider
    ClientToScreen(child, &screen);
    SendMessageW(child, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)),
                 at(screen.x, screen.y));
    Calls calls = take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "beginEdit 0");
    host.calls.clear();
    SendMessageW(child, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), at(0, 0));
    POINT off{700, 500};  // design (350, 250): nothing there
    ClientToScreen(child, &off);
    SendMessageW(child, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), at(off.x, off.y));
    EXPECT_EQ(take(), Calls());
}

TEST(WinMenu, EntriesBecomeCommandsSubmenusAndFlags) {
    using Item = PlatformView::MenuItem;
    Item sub{"More", 5, true, false, {Item{"Deep", 7}}};
    const std::vector<Item> items = {Item{"First", 0, true}, Item{"", -1, false, true},
                                     Item{"Off", -1}, sub};
    HMENU menu = plugin::buildMenu(items);
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), 1u);  // id + 1: 0 stays "nothing picked"
    EXPECT_TRUE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_TRUE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED);
    HMENU submenu = GetSubMenu(menu, 3);
    ASSERT_NE(submenu, nullptr);
    EXPECT_TRUE(GetMenuState(menu, 3, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_EQ(GetMenuItemID(submenu, 0), 8u);
    DestroyMenu(menu);
}

}  // namespace
}  // namespace orvane::gui
