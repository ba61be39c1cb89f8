// The studio's own page in its window, under an Xvfb and session bus of the
// program's own: the page served from the embedded table at orvane://app/,
// its font and colours, app_info shown by the page, a GUI preview frame
// answered as bytes, and files dropped on the window by a drag source on
// its own X connection reaching the page as paths. One window serves every
// case, in order.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "studio/src/main/adapter/account_double.h"
#include "studio/src/main/commands/commands.h"
#include "studio/src/main/tests/window_fixture.h"
#include "studio/src/main/tests/xdnd_source.h"

// Last: its macros (None, Status) would rename what the headers above declare.
#include <gdk/gdkx.h>

namespace orvane_studio {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::pump_until;

struct PageWindow : testing::WindowStudio {
    PageWindow() {
        // Signed in, so that the page goes on from its library to a project.
        make_core(command_table(
            with_account_status(offline_services(std::make_shared<updater::Pending>()),
                                {{"signedIn", true},
                                 {"email", "ada@example.com"},
                                 {"offline", false},
                                 {"packsError", nullptr}}),
            std::make_shared<AppServices>()));
        // The page's check view: what app_info answered, and what was dropped.
        Context context = main::inner();
        context.window.page = "/index.html?check";
        build(std::move(context));
    }

    std::string text_of(const char* test_id) {
        return js(std::string("const e = document.querySelector('[data-testid=\"") + test_id +
                  "\"]'); return e ? e.textContent : null");
    }
};

PageWindow* window = nullptr;

class StopWindow : public ::testing::Environment {
public:
    void TearDown() override {
        delete window;
        window = nullptr;
    }
};
const auto* const stop_window = ::testing::AddGlobalTestEnvironment(new StopWindow);

class StudioPageWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (window == nullptr) window = new PageWindow();
    }
    void SetUp() override {
        ASSERT_TRUE(window->x.running());
        ASSERT_TRUE(window->bus.running());
        ASSERT_EQ(window->built, std::nullopt);
    }
};

TEST_F(StudioPageWindow, ThePageComesFromTheTableWithItsFontAndColours) {
    ASSERT_TRUE(pump_until([] { return window->text_of("app-info") != "null"; }, 20s))
        << window->js("return document.body.innerHTML");
    EXPECT_STREQ(webkit_web_view_get_uri(window->shell.web_view()),
                 "orvane://app/index.html?check");
    EXPECT_EQ(window->js("return [...document.scripts].map(s => new URL(s.src).origin)"),
              R"(["orvane://app"])")
        << "one script, the page's own";
    EXPECT_EQ(window->js("await document.fonts.ready;"
                         "return document.fonts.check('13.5px \"Schibsted Grotesk\"')"),
              "true");
    EXPECT_EQ(window->js("return getComputedStyle(document.body).backgroundColor"),
              window->js("const probe = document.createElement('div');"
                         "probe.style.color = 'var(--base)'; document.body.append(probe);"
                         "const c = getComputedStyle(probe).color; probe.remove(); return c"));
    EXPECT_EQ(window->text_of("version"), "\"1.0.1\"");
}

TEST_F(StudioPageWindow, ThePageShowsWhatAppInfoAnswered) {
    ASSERT_TRUE(pump_until([] { return window->text_of("app-info") != "null"; }, 20s));
    EXPECT_EQ(window->text_of("projects"), nlohmann::json(projects_dir_text()).dump());
    EXPECT_EQ(window->text_of("device"), "\"none\"");
    EXPECT_NE(window->js("return document.querySelector('[data-testid=\"app-info\"]').textContent")
                  .find("no audio in this test"),
              std::string::npos);
    EXPECT_EQ(window->text_of("failure"), "null");
}

TEST_F(StudioPageWindow, AGuiFrameIsAnsweredAsItsPixels) {
    EXPECT_EQ(window->js("const b = await window.__ovIpc('gui_frame', {w: 1200, h: 800, force: "
                         "true});"
                         "return [b instanceof ArrayBuffer, b.byteLength]"),
              "[true,3840000]");
    EXPECT_EQ(window->js("const b = await window.__ovIpc('gui_frame', {w: 3, h: 2, force: true});"
                         "return b.byteLength"),
              "24");
}

// Drags `uri_list` from a source on its own X connection over the middle
// of the window, as a file manager drags a selection, and drops it there
// unless `drop` is false.
testing::XdndOutcome drag_over_window(const std::string& uri_list, bool drop) {
    GtkWidget* top = GTK_WIDGET(window->shell.window());
    EXPECT_TRUE(pump_until([top] { return gtk_widget_get_mapped(top) != 0; }));
    const unsigned long xid = GDK_WINDOW_XID(gtk_widget_get_window(top));
    auto dragging = std::async(std::launch::async, [xid, uri_list, drop] {
        return testing::xdnd_drop(xid, 680, 430, uri_list, 15s, drop);
    });
    EXPECT_TRUE(pump_until(
        [&] { return dragging.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        20s));
    return dragging.get();
}

TEST_F(StudioPageWindow, FilesDroppedOnTheWindowReachThePageWithTheirPaths) {
    ASSERT_TRUE(pump_until([] { return window->text_of("app-info") != "null"; }, 20s));
    const std::string files =
        "file:///home/ada/kick%20%C3%A9.wav\r\n"
        "file:///tmp/b.flac\r\n";

    // Passing over the window is no drop.
    testing::XdndOutcome outcome = drag_over_window(files, false);
    EXPECT_EQ(outcome.error, "");
    EXPECT_TRUE(outcome.accepted) << "the window takes files";
    EXPECT_FALSE(outcome.data_sent) << "nothing is read before the drop";
    auto quiet = Clock::now() + 300ms;
    pump_until([&] { return Clock::now() > quiet; });
    EXPECT_EQ(window->text_of("dropped"), "\"\"");

    outcome = drag_over_window(files, true);
    EXPECT_EQ(outcome.error, "");
    EXPECT_TRUE(outcome.data_sent);
    EXPECT_TRUE(outcome.finished_ok);
    EXPECT_TRUE(pump_until([] { return window->text_of("dropped") != "\"\""; }));
    EXPECT_EQ(window->text_of("dropped"),
              nlohmann::json("/home/ada/kick é.wav\n/tmp/b.flac").dump());
    EXPECT_STREQ(webkit_web_view_get_uri(window->shell.web_view()), "orvane://app/index.html?check")
        << "the drop is no navigation";

    // A drop of no local file is refused and reaches nothing.
    outcome = drag_over_window("https://example.com/a.wav\r\n", true);
    EXPECT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.finished_ok);
    EXPECT_EQ(window->text_of("dropped"),
              nlohmann::json("/home/ada/kick é.wav\n/tmp/b.flac").dump());
}

// The page itself, past its check view: a project opened from the library,
// and its Look tab's stage drawing the back end's frames, whose bytes come
// through the window's own channel for them.
TEST_F(StudioPageWindow, TheLookTabsStageDrawsTheInterface) {
    ASSERT_TRUE(pump_until([] { return window->text_of("app-info") != "null"; }, 20s));
    const std::string dir = window->js(
        "return await window.__ovIpc('create_project', {template: 'drive', name: 'Stage', "
        "vendor: 'Ada'})");
    ASSERT_EQ(dir.front(), '"') << dir;
    WebKitWebView* view = window->shell.web_view();
    webkit_web_view_load_uri(view, "orvane://app/index.html");
    ASSERT_TRUE(pump_until([view] {
        return !webkit_web_view_is_loading(view) &&
               std::string(webkit_web_view_get_uri(view)) == "orvane://app/index.html";
    }));
    const auto click = [](const std::string& selector, const std::string& then) {
        const std::string found = "return document.querySelector('" + selector + "') !== null";
        EXPECT_TRUE(pump_until([&] { return window->js(found) == "true"; }, 20s)) << selector;
        window->js("document.querySelector('" + selector + "').click(); return 0");
        EXPECT_TRUE(pump_until(
            [&] {
                return window->js("return document.querySelector('" + then + "') !== null") ==
                       "true";
            },
            20s))
            << then;
    };
    click(".hero", ".editor");
    ASSERT_TRUE(pump_until([] {
        return window->js(
                   "const tab = [...document.querySelectorAll('[role=\"tab\"]')]"
                   "  .find((t) => t.textContent.includes('Look'));"
                   "if (tab) tab.click(); return tab !== undefined") == "true";
    }));
    const std::string colours =
        "const canvas = document.querySelector('.gui-canvas');"
        "if (!canvas || canvas.width < 2) return 0;"
        "const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;"
        "const seen = new Set();"
        "for (let i = 0; i < data.length; i += 4 * 97)"
        "  seen.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);"
        "return seen.size";
    EXPECT_TRUE(pump_until([&] { return std::stoi(window->js(colours)) > 1; }, 20s))
        << "the stage shows a frame of more than one colour";
}

}  // namespace
}  // namespace orvane_studio
