// The Windows view under wine on a virtual X display: the pixels it paints,
// the mapping of mouse messages to design units, the capture of a drag (and
// its loss), and its modal popup menu and text prompt driven as a user would.
// The test fixtures first: windows.h defines "near" as a macro.
#include "gui/testing/gui_fixture.h"
#include "gui/testing/recording_host.h"
// then the view
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plugin/win/testing/modal_driver.h"
#include "plugin/win/testing/window_pixels.h"
#include "plugin/win/win_dialogs.h"
#include "plugin/win/win_view.h"

namespace orvane::gui {
namespace {

using testing::makeParam;
using testing::projectWithGui;
using testing::RecordingHost;
using Calls = std::vector<std::string>;
using plugin::testing::ModalDriver;
using plugin::testing::windowPixels;

// Covers the client area with a colour the view never paints, so a pixel
// read later shows whether the view painted it.
void fillGreen(HWND window) {
    HDC dc = GetDC(window);
    fillClient(window, dc, RGB(0, 255, 0));
    ReleaseDC(window, dc);
}

class WinViewTest : public ::testing::Test {
protected:
    // One host window for the suite: wine takes seconds to take a top-level
    // window off a display without a window manager.
    static void SetUpTestSuite() {
        hostWindow = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                     900, 700, nullptr, nullptr, nullptr, nullptr);
    }
    static void TearDownTestSuite() {
        if (hostWindow) DestroyWindow(hostWindow);
        hostWindow = nullptr;
    }

    void SetUp() override {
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
    void TearDown() override { view.reset(); }
    static LPARAM at(int x, int y) { return MAKELPARAM(x, y); }
    Calls take() { return std::exchange(host.calls, {}); }

    RecordingHost host;
    Gui gui{host};
    std::unique_ptr<PlatformView> view = makeWinView(gui);
    static inline HWND hostWindow = nullptr;
    HWND parent = hostWindow;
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

TEST_F(WinViewTest, PaintsTheRenderersFrameAtTheClientSize) {
    // The window shows the frame as rendered at its size: the red background
    // and the slider drawn over it.
    fillGreen(child);
    InvalidateRect(child, nullptr, FALSE);
    UpdateWindow(child);
    EXPECT_EQ(gui.stride(), 800);  // rendered at the client size
    const std::uint32_t* frame = gui.render(800, 600);
    ASSERT_NE(frame, nullptr);
    const std::vector<std::uint32_t> shown = windowPixels(child, 800, 600);
    ASSERT_EQ(shown.size(), 800u * 600u);
    int differing = 0, notRed = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        differing += shown[i] != (frame[i] & 0xFFFFFFu) ? 1 : 0;
        notRed += shown[i] != 0xFF0000u ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << "first pixel shown " << std::hex << shown[0];
    // The slider (200 x 20 design units at the top left, twice as large here) covers part of the
    // background, and nothing is drawn past it.
    EXPECT_GT(notRed, 0);
    EXPECT_LT(notRed, 400 * 40 + 1);
    EXPECT_EQ(shown[599 * 800 + 799], 0xFF0000u);
}

TEST_F(WinViewTest, PaintedWordsAreRedGreenBlueTopDownAtTheirOwnSize) {
    // Quadrants of 400 x 300: the view's frame words are 0xAARRGGBB.
    std::vector<std::uint32_t> frame(800 * 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            frame[y * 800 + x] = y < 300 ? (x < 400 ? 0xFFFF0000u : 0xFF00FF00u)
                                         : (x < 400 ? 0xFF0000FFu : 0x80123456u);
    UpdateWindow(child);
    fillGreen(child);
    HDC dc = GetDC(child);
    EXPECT_TRUE(paintFrame(dc, frame.data(), 800, 600));
    ReleaseDC(child, dc);
    const std::vector<std::uint32_t> shown = windowPixels(child, 800, 600);
    ASSERT_EQ(shown.size(), frame.size());
    EXPECT_EQ(shown[0], 0xFF0000u);                // red stays red
    EXPECT_EQ(shown[799], 0x00FF00u);              // top right
    EXPECT_EQ(shown[599 * 800], 0x0000FFu);        // blue, at the bottom: rows top-down
    EXPECT_EQ(shown[599 * 800 + 799], 0x123456u);  // alpha ignored
    int differing = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
        differing += shown[i] != (frame[i] & 0xFFFFFFu) ? 1 : 0;
    EXPECT_EQ(differing, 0);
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

// A menu picked with keys while its modal loop runs: each step is the keys
// pressed on one tick; the answer is what the seam returns.
struct MenuCase {
    const char* name;
    std::vector<std::vector<WPARAM>> steps;
    int expected;
};

TEST_F(WinViewTest, PopupMenuAnswersThePickedEntry) {
    using Item = PlatformView::MenuItem;
    const std::vector<Item> items = {Item{"First", 0}, Item{"", -1, false, true}, Item{"Off", -1},
                                     Item{"Second", 4, true},
                                     Item{"More", 9, false, false, {Item{"Deep", 7}}}};
    const std::vector<MenuCase> cases = {
        {"the first entry, id 0", {{VK_DOWN, VK_RETURN}}, 0},
        {"past the separator and the disabled entry", {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}}, 4},
        {"from the bottom up", {{VK_UP, VK_UP, VK_RETURN}}, 4},
        {"dismissed", {{VK_ESCAPE}}, -1},
        {"a disabled entry picks nothing", {{VK_DOWN, VK_DOWN, VK_RETURN}}, -1},
        {"in the submenu", {{VK_UP, VK_RIGHT}, {VK_RETURN}}, 7},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        RECT shownAt{};
        std::vector<ModalDriver::Step> steps;
        for (const auto& keys : c.steps) {
            steps.push_back([keys, &shownAt](HWND menu) {
                if (IsRectEmpty(&shownAt)) GetWindowRect(menu, &shownAt);
                for (WPARAM key : keys) ModalDriver::pressKeys(menu, {key});
            });
        }
        ModalDriver driver(&ModalDriver::openMenu, steps, [](HWND) { EndMenu(); });
        // Under the box (50, 10, 200 x 20) of the design: client (100, 60).
        const int picked = view->popupMenu(items, 50, 10, 200, 20);
        EXPECT_FALSE(driver.timedOut());
        EXPECT_EQ(driver.stepsRun(), static_cast<int>(c.steps.size()));
        EXPECT_EQ(picked, c.expected);
        POINT corner{100, 60};
        ClientToScreen(child, &corner);
        EXPECT_EQ(shownAt.left, corner.x);
        EXPECT_EQ(shownAt.top, corner.y);
        EXPECT_EQ(ModalDriver::openMenu(), nullptr);
    }
}

// The text prompt, driven through the seam while its dialog runs.
constexpr wchar_t kPromptTitle[] = L"Rename preset";

HWND openPrompt() {
    HWND dialog = FindWindowW(L"#32770", kPromptTitle);
    return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
}

void closePrompt(HWND dialog) {
    if (!dialog) dialog = FindWindowW(L"#32770", nullptr);
    if (dialog) EndDialog(dialog, IDCANCEL);
}

// The text field: the dialog's first tab stop.
HWND field(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

std::wstring fieldText(HWND dialog) {
    HWND edit = field(dialog);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    return text;
}

void press(HWND dialog, int button) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

// Runs the prompt with `text` and one step on its dialog; false when it
// timed out.
bool prompt(PlatformView& view, std::string& text, bool& confirmed, ModalDriver::Step step) {
    ModalDriver driver(&openPrompt, {std::move(step)}, &closePrompt);
    confirmed = view.askText("Rename preset", "Name", "OK", "Cancel", text);
    return !driver.timedOut() && driver.stepsRun() == 1;
}

TEST_F(WinViewTest, TextPromptShowsTheTextSelectedAndAnswersTheEditedText) {
    std::string text = "Gain \u00e9 \u00fc \u4e2d";
    std::wstring shown;
    DWORD selStart = 1, selEnd = 0;
    HWND owner = nullptr;
    bool confirmed = false;
    ASSERT_TRUE(prompt(*view, text, confirmed, [&](HWND dialog) {
        shown = fieldText(dialog);
        SendMessageW(field(dialog), EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
                     reinterpret_cast<LPARAM>(&selEnd));
        owner = GetWindow(dialog, GW_OWNER);
        SetWindowTextW(field(dialog), L"T\u00f3n \u4e2d \U0001F600");
        ModalDriver::pressKeys(field(dialog), {VK_RETURN});  // the default button
    }));
    EXPECT_EQ(shown, L"Gain \u00e9 \u00fc \u4e2d");
    EXPECT_EQ(selStart, 0u);
    EXPECT_EQ(selEnd, shown.size());
    EXPECT_EQ(owner, parent);  // the host's window, the root of the view
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(text, "T\u00f3n \u4e2d \U0001F600");

    ASSERT_TRUE(prompt(*view, text, confirmed, [&](HWND dialog) {
        SetWindowTextW(field(dialog), L"Changed");
        ModalDriver::pressKeys(field(dialog), {VK_ESCAPE});
    }));
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(text, "T\u00f3n \u4e2d \U0001F600");  // unchanged
}

// The field holds at most 511 UTF-16 units: what the user types or pastes
// beyond is refused, and a longer text given to the prompt is shown whole
// but kept only up to the limit; a character is never cut in half.
TEST_F(WinViewTest, TextPromptKeepsAtMost511UnitsAndWholeCharacters) {
    const std::wstring pair = L"\U0001F600";  // two UTF-16 units
    struct Case {
        const char* name;
        std::string initial;
        std::function<void(HWND field)> edit;
        std::size_t shownUnits;  // in the field before OK
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"typed", "",
         [](HWND f) {
             for (int i = 0; i < 600; ++i) SendMessageW(f, WM_CHAR, L'x', 1);
         },
         511, std::string(511, 'x')},
        {"pasted", "",
         [](HWND f) {
             SendMessageW(f, EM_REPLACESEL, TRUE,
                          reinterpret_cast<LPARAM>(std::wstring(600, L'y').c_str()));
         },
         511, std::string(511, 'y')},
        {"given whole", std::string(509, 'a') + "\u00e9\u00e9", nullptr, 511,
         std::string(509, 'a') + "\u00e9\u00e9"},
        {"given longer", std::string(600, 'b'), nullptr, 600, std::string(511, 'b')},
        {"given with a pair across the limit", std::string(510, 'c') + "\U0001F600" + "cc", nullptr,
         514, std::string(510, 'c')},
        {"a pair pasted at the limit", std::string(510, 'd'),
         [&pair](HWND f) {
             SendMessageW(f, EM_SETSEL, 510, 510);
             SendMessageW(f, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(pair.c_str()));
         },
         0, std::string(510, 'd')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.initial;
        std::size_t shownUnits = 0;
        bool confirmed = false;
        ASSERT_TRUE(prompt(*view, text, confirmed, [&](HWND dialog) {
            if (c.edit) c.edit(field(dialog));
            shownUnits = fieldText(dialog).size();
            press(dialog, IDOK);
        }));
        EXPECT_TRUE(confirmed);
        if (c.shownUnits) {
            EXPECT_EQ(shownUnits, c.shownUnits);
        }
        EXPECT_EQ(text, c.expected);
    }
}

// The confirmation: a message box owned by the host's window, with the title as
// its caption and the message as its text; Cancel only with a cancel label.
TEST_F(WinViewTest, ConfirmAsksWithAMessageBoxAndAnswersOk) {
    struct Case {
        const char* cancelLabel;
        int button;  // pressed on the box
        bool hasCancel;
        bool answer;
    };
    for (const Case& c : {Case{"Cancel", IDOK, true, true}, Case{"Cancel", IDCANCEL, true, false},
                          Case{"", IDOK, false, true}}) {
        HWND owner = nullptr, cancel = nullptr;
        std::wstring shown;
        ModalDriver driver(
            [] {
                HWND box = FindWindowW(L"#32770", L"Delete «é»");
                return box && IsWindowVisible(box) ? box : nullptr;
            },
            {[&](HWND box) {
                owner = GetWindow(box, GW_OWNER);
                cancel = GetDlgItem(box, IDCANCEL);
                // The message is the box's static text whose id is not a button's.
                for (HWND item = GetWindow(box, GW_CHILD); item;
                     item = GetWindow(item, GW_HWNDNEXT)) {
                    wchar_t text[64] = {};
                    GetWindowTextW(item, text, 64);
                    if (std::wstring(text).find(L"gone") != std::wstring::npos) shown = text;
                }
                press(box, c.button);
            }},
            [](HWND box) {
                if (box) EndDialog(box, IDCANCEL);
            });
        const bool answer = view->confirm("Delete «é»", "It will be gone", "Delete", c.cancelLabel);
        ASSERT_FALSE(driver.timedOut()) << c.cancelLabel;
        EXPECT_EQ(answer, c.answer) << c.button;
        EXPECT_EQ(owner, parent);
        EXPECT_EQ(cancel != nullptr, c.hasCancel) << c.cancelLabel;
        EXPECT_EQ(shown, L"It will be gone");
    }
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
