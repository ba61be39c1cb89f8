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

#include "engine/testing/temp_folder.h"
#include "plugin/testing/scoped_env.h"
#include "plugin/testing/xvfb.h"
#include "studio/src/folders/testing/folder_env.h"
#include "studio/src/main/commands/commands.h"
#include "studio/src/main/core/dispatcher.h"
#include "studio/src/main/state/app_state.h"
#include "studio/src/main/tests/session_bus.h"
#include "studio/src/main/tests/xdnd_source.h"
#include "studio/src/main/window/window_shell.h"

// Last: its macros (None, Status) would rename what the headers above declare.
#include <gdk/gdkx.h>

namespace orvane_studio {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(2ms);
    }
    return true;
}

struct PageWindow {
    orvane::plugin::testing::ScopedEnv quiet;
    orvane::plugin::testing::Xvfb x{"1920x1200x24"};
    testing::SessionBus bus;
    orvane::testing::TempFolder home;
    testing::FolderEnv env{{{"HOME", home.path()}, {"XDG_DATA_HOME", home.file("data")}}};
    AppState state;
    WindowShell shell{{home.file("web"), 2000ms}};
    std::unique_ptr<Core> core;
    std::optional<std::string> built;

    PageWindow() {
        quiet.set("NO_AT_BRIDGE", "1");
        quiet.set("GTK_A11Y", "none");
        quiet.set("GTK_USE_PORTAL", "0");
        quiet.set("GSETTINGS_BACKEND", "memory");
        quiet.set("LANGUAGE", "en_GB");
        state.engine.audio_error = "no audio in this test";
        state.remote = remote::Remote::start();
        core = std::make_unique<Core>(
            command_table(offline_services(std::make_shared<updater::Pending>()),
                          std::make_shared<AppServices>()),
            &state);
        // The page's check view: what app_info answered, and what was dropped.
        Context context = main::inner();
        context.window.page = "/index.html?check";
        if (x.running() && bus.running()) built = shell.build(std::move(context), *core);
    }

    // Runs `body` as an async function in the page: its value as JSON, or
    // "error: " and the rejection's text.
    std::string js(const std::string& body) {
        struct Done {
            bool done = false;
            std::string out;
        } d;
        webkit_web_view_call_async_javascript_function(
            shell.web_view(), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                auto* d = static_cast<Done*>(data);
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(source), result, &error);
                if (value) {
                    gchar* json = jsc_value_to_json(value, 0);
                    d->out = json ? json : "undefined";
                    g_free(json);
                    g_object_unref(value);
                } else {
                    d->out = std::string("error: ") + error->message;
                    g_error_free(error);
                }
                d->done = true;
            },
            &d);
        EXPECT_TRUE(pump_until([&] { return d.done; })) << body;
        return d.out;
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

}  // namespace
}  // namespace orvane_studio
