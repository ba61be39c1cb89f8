// The Windows editor draws what Linux draws: the examples' editors, read back from the window,
// equal the Linux orvane-snapshot pictures at scale 1 and 2, and the built-in font's glyphs land
// where the layout puts them. (gui_fixture first: windows.h defines "near" as a macro.)
#include "gui/testing/gui_fixture.h"
#include "gui/testing/picture_agreement.h"
#include "gui/testing/recording_host.h"
// then Windows
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "gui/tools/engine_gui_host.h"
#include "gui/tools/png_file.h"
#include "plugin/win/testing/window_pixels.h"
#include "plugin/win/win_view.h"

namespace orvane::gui {
namespace {

using plugin::testing::windowPixels;

// One host window at the screen's corner, large enough for the editors at scale 2.
class WindowsEditor : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        hostWindow = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 1024,
                                     nullptr, nullptr, nullptr, nullptr);
    }
    static void TearDownTestSuite() {
        if (hostWindow) DestroyWindow(hostWindow);
        hostWindow = nullptr;
    }

    // The editor of `gui` at w x h pixels, painted and read back.
    static std::vector<uint32_t> shown(Gui& gui, int w, int h) {
        std::unique_ptr<PlatformView> view = makeWinView(gui);
        view->setSize(w, h);
        if (!view->attach(hostWindow)) return {};
        HWND child = FindWindowExW(hostWindow, nullptr, nullptr, nullptr);
        UpdateWindow(child);
        return windowPixels(child, w, h);
    }

    static inline HWND hostWindow = nullptr;
};

struct Case {
    const char* project;
    int scale;
};

class WindowsEditorOfExample : public WindowsEditor, public ::testing::WithParamInterface<Case> {};

TEST_P(WindowsEditorOfExample, EqualsTheLinuxSnapshot) {
    ASSERT_NE(hostWindow, nullptr);
    const Case c = GetParam();
    const Project project = Project::load(std::string(ORVANE_EXAMPLES_DIR) + "/" + c.project);
    Engine engine;
    engine.load(project);
    EngineGuiHost host(engine);
    Gui gui(host);
    gui.load(project);
    const int w = static_cast<int>(std::lround(gui.designWidth() * c.scale));
    const int h = static_cast<int>(std::lround(gui.designHeight() * c.scale));
    int rw = 0, rh = 0;
    const std::vector<uint32_t> reference =
        testing::rgbWords(readRgbaPng(std::string(ORVANE_HOST_SNAPSHOTS) + "/" + c.project + "@" +
                                          std::to_string(c.scale) + ".png",
                                      rw, rh));
    ASSERT_EQ(w, rw);
    ASSERT_EQ(h, rh);
    ASSERT_LE(w, 1280) << "the editor does not fit on the test display";
    const std::vector<uint32_t> pixels = shown(gui, w, h);
    ASSERT_EQ(pixels.size(), reference.size());
    EXPECT_GE(testing::agreement(pixels, reference, 8), 0.99);
}

INSTANTIATE_TEST_SUITE_P(Examples, WindowsEditorOfExample,
                         ::testing::Values(Case{"effect", 1}, Case{"effect", 2},
                                           Case{"instrument", 1}, Case{"instrument", 2}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.project) + "_at_" +
                                    std::to_string(info.param.scale);
                         });

TEST_F(WindowsEditor, DrawsTheBuiltInFontsGlyphsWhereTheLayoutPutsThem) {
    ASSERT_NE(hostWindow, nullptr);
    testing::RecordingHost host;
    Gui gui(host);
    // An "I" of the built-in font, 80 units high, centred in the left half; the right half stays
    // the background.
    gui.load(testing::projectWithGui(
        R"({"size": [200, 100], "background": "#000000",
            "layers": [{"type": "text", "text": "I", "x": 0, "y": 0, "w": 100, "h": 100,
                        "size": 60, "color": "#ffffff"}]})"));
    const std::vector<uint32_t> pixels = shown(gui, 200, 100);
    ASSERT_EQ(pixels.size(), 200u * 100u);
    EXPECT_EQ(pixels[50 * 200 + 50], 0xFFFFFFu);  // the stem of the I
    int ink = 0, stray = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool lit = (pixels[y * 200 + x] & 0xFF) > 128;
            if (x < 100)
                ink += lit;
            else
                stray += lit;
        }
    EXPECT_GT(ink, 200);  // a stem of some width over most of the height
    EXPECT_LT(ink, 2000);
    EXPECT_EQ(stray, 0);
}

}  // namespace
}  // namespace orvane::gui
