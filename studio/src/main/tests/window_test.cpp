// The studio's window in the test program, under its own Xvfb and session
// bus: the window and its sizes, the page through "ipc" with JSON and bytes,
// events, the menu and its shortcut, refused navigation, and quitting while
// the page never answers. One studio serves every case, in order; quitting
// comes last. The window's picture is kept beside the test program.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <fstream>
#include <functional>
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
#include "studio/src/main/tests/x_window.h"
#include "studio/src/main/window/gtk_menu.h"
#include "studio/src/main/window/window_shell.h"

namespace orvane_studio {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs the main context until `done` holds or `limit` passes; whether it held.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(2ms);
    }
    return true;
}

void pump_for(std::chrono::milliseconds span) {
    pump_until([] { return false; }, span);
}

// No accessibility bus and no desktop portals: the studio under test needs none.
struct Quiet {
    orvane::plugin::testing::ScopedEnv env;
    Quiet() {
        env.set("NO_AT_BRIDGE", "1");
        env.set("GTK_A11Y", "none");
        env.set("GTK_USE_PORTAL", "0");
    }
};

struct Studio {
    Quiet quiet;
    orvane::plugin::testing::Xvfb x{"1920x1200x24"};
    testing::SessionBus bus;
    orvane::testing::TempFolder home;
    testing::FolderEnv env{{{"HOME", home.path()}, {"XDG_DATA_HOME", home.file("data")}}};
    orvane::plugin::testing::ScopedEnv language;
    AppState state;
    WindowShell shell{{home.file("web"), 2000ms}};
    std::unique_ptr<Core> core;
    std::optional<std::string> built;

    Studio() {
        language.set("LANGUAGE", "en_GB");
        state.engine.audio_error = "no audio in this test";
        state.remote = remote::Remote::start();
        auto services = std::make_shared<AppServices>();
        services->install_menu = [this](const std::string& lang) {
            return shell.install_menu(lang);
        };
        CommandTable table =
            command_table(offline_services(std::make_shared<updater::Pending>()), services);
        table.add({"bytes_answer", {}, Kind::async, [](const Args&, App&) {
                       return Reply::raw({0, 1, 2, 255});
                   }});
        core = std::make_unique<Core>(std::move(table), &state);
        if (x.running() && bus.running())
            built = shell.build(main::inner_from(ORVANE_TEST_PAGE), *core);
    }

    WebKitWebView* view() { return shell.web_view(); }

    // Runs `body` as an async function in the page: its value as JSON, or
    // "error: " and the rejection's text.
    std::string js(const std::string& body) {
        struct Done {
            bool done = false;
            std::string out;
        } d;
        webkit_web_view_call_async_javascript_function(
            view(), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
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
};

Studio* studio = nullptr;

// Stops the studio's X server and bus when the program ends.
class StopStudio : public ::testing::Environment {
public:
    void TearDown() override {
        delete studio;
        studio = nullptr;
    }
};
const auto* const stop_studio = ::testing::AddGlobalTestEnvironment(new StopStudio);

class StudioWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (studio == nullptr) studio = new Studio();
    }
    void SetUp() override {
        ASSERT_TRUE(studio->x.running());
        ASSERT_TRUE(studio->bus.running());
        ASSERT_EQ(studio->built, std::nullopt);
    }
};

TEST_F(StudioWindow, MapsTheWindowAtItsSizes) {
    GtkWindow* window = studio->shell.window();
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)) != 0; }));
    EXPECT_STREQ(gtk_window_get_title(window), "Orvane Studio");
    GtkWidget* view = GTK_WIDGET(studio->view());
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_allocated_width(view) == 1360; }));
    EXPECT_EQ(gtk_widget_get_allocated_width(view), 1360);
    EXPECT_EQ(gtk_widget_get_allocated_height(view), 860);

    // The minimum the window manager is told keeps the view at 1080 x 680 or more.
    pump_for(200ms);
    const auto minimum = testing::min_size_hint(GTK_WIDGET(window));
    ASSERT_TRUE(minimum);
    EXPECT_EQ(minimum->first, 1080);
    EXPECT_GE(minimum->second, 680);
    EXPECT_LT(minimum->second, 860);
}

TEST_F(StudioWindow, PageRoundTripsThroughIpc) {
    ASSERT_TRUE(pump_until([] {
        return studio->js("return document.getElementById('status').textContent") ==
               "\"Connected.\"";
    }));
    const auto info =
        nlohmann::json::parse(studio->js("return await window.orvane.invoke('app_info')"));
    EXPECT_EQ(info.at("audioError"), "no audio in this test");
    EXPECT_EQ(info.at("projectsDir"), projects_dir_text());

    // The message handler itself, with the JSON reply and a rejection's text.
    EXPECT_EQ(studio->js("return await window.webkit.messageHandlers.ipc.postMessage("
                         "{name: 'set_daw_follow', args: {on: true}})"),
              "null");
    EXPECT_TRUE(studio->state.remote->follow.load());
    EXPECT_EQ(studio->js("return await window.__ovIpc('no_such_command', {})"),
              "error: " + not_found_text("no_such_command"));
    EXPECT_EQ(studio->js("return await window.__ovIpc('open_link', {url: 'http://x/'})"),
              "error: not a Orvane page");
}

TEST_F(StudioWindow, BytesBothWays) {
    EXPECT_EQ(
        studio->js("return await window.__ovIpc('select_loop', new Uint8Array([1, 2]).buffer)"),
        "error: invalid args `id` for command `select_loop`: command select_loop expected a "
        "value for key id but the IPC call used a bytes payload");
    EXPECT_EQ(studio->js("const b = await window.__ovIpc('bytes_answer', {});"
                         "return [b instanceof ArrayBuffer, Array.from(new Uint8Array(b))]"),
              "[true,[0,1,2,255]]");
    EXPECT_EQ(studio->js("const b = await window.orvane.invoke('bytes_answer');"
                         "return [b instanceof Uint8Array, b.length]"),
              "[true,4]");
}

// The GUI preview's frame as the Look tab's stage draws it: raw RGBA bytes put
// on a canvas, which then holds more than one colour.
TEST_F(StudioWindow, TheStageCanvasShowsTheInterface) {
    const std::string colours = studio->js(R"(
        const dir = await window.__ovIpc('create_project',
                                         {template: 'drive', name: 'Stage', vendor: 'Me'});
        const opened = await window.__ovIpc('open_project', {dir});
        const info = await window.__ovIpc('gui_load', {dir, json: opened.json});
        const [w, h] = info.size.map(Math.round);
        const bytes = await window.__ovIpc('gui_frame', {w, h, force: true});
        const canvas = document.createElement('canvas');
        canvas.width = w;
        canvas.height = h;
        document.body.appendChild(canvas);
        const g = canvas.getContext('2d');
        g.putImageData(new ImageData(new Uint8ClampedArray(bytes), w, h), 0, 0);
        const drawn = g.getImageData(0, 0, w, h).data;
        const seen = new Set();
        for (let i = 0; i < drawn.length; i += 4)
            seen.add((drawn[i] << 16) | (drawn[i + 1] << 8) | drawn[i + 2]);
        canvas.remove();
        return [bytes.byteLength === w * h * 4, Math.min(seen.size, 10)];
    )");
    EXPECT_EQ(colours, "[true,10]");
}

TEST_F(StudioWindow, EventsReachThePageFromAnyThread) {
    std::thread([] { studio->core->emit("from-a-thread", {{"n", 1}}); }).join();
    studio->core->emit("on-the-loop", nullptr);
    EXPECT_TRUE(pump_until([] {
        return studio->js("return window.orvane.events.map(e => e.event).join(',')") ==
               "\"from-a-thread,on-the-loop\"";
    }));
    EXPECT_EQ(studio->js("return window.orvane.events[0].payload"), "{\"n\":1}");
    EXPECT_EQ(studio->js("return window.orvane.events[1].payload"), "null");
}

TEST_F(StudioWindow, ShellFacilitiesAnswerThePageAndOthersAreRefused) {
    EXPECT_EQ(studio->js("return await window.__ovShell('app_version', {})"), "\"1.0.1\"");
    EXPECT_EQ(studio->js("return await window.__ovShell('start_dragging', {})"), "null");
    EXPECT_EQ(studio->js("return await window.__ovShell('set_size', {width: 10})"),
              "error: the shell has no facility set_size");
    EXPECT_EQ(studio->js("return await window.__ovShell('dialog_open', {title: 3})"),
              "error: invalid args for dialog_open: title must be a text");
}

TEST_F(StudioWindow, ADroppedFileReachesThePageWithItsPath) {
    studio->js("window.orvane.events.length = 0; return 0");
    EXPECT_FALSE(studio->shell.drop_uris({"https://example.com/a.wav"}))
        << "a URI that is no local file is not a drop";
    EXPECT_TRUE(studio->shell.drop_uris({"file:///home/ada/kick%20%C3%A9.wav", "file:///tmp/b"}));
    ASSERT_TRUE(pump_until([] { return studio->js("return window.orvane.events.length") == "1"; }));
    EXPECT_EQ(studio->js("const e = window.orvane.events[0];"
                         "return [e.event, e.payload.type, e.payload.paths]"),
              R"(["window-drop","drop",["/home/ada/kick é.wav","/tmp/b"]])");
}

TEST_F(StudioWindow, ThePolicyKeepsInjectedScriptsFromRunning) {
    EXPECT_EQ(studio->js("return getComputedStyle(document.body).backgroundColor"),
              "\"rgb(29, 31, 36)\"")
        << "the page's own stylesheet loads under the policy";
    EXPECT_EQ(studio->js("const s = document.createElement('script');"
                         "s.textContent = 'window.__injected = true';"
                         "document.body.appendChild(s);"
                         "await new Promise(r => setTimeout(r, 100));"
                         "return window.__injected === undefined"),
              "true");
}

TEST_F(StudioWindow, MenuItemsAndShortcut) {
    GActionGroup* actions = G_ACTION_GROUP(studio->shell.application());
    studio->js("window.orvane.events.length = 0; return 0");
    g_action_group_activate_action(actions, "menu", g_variant_new_string("about"));
    for (const char* command : {"Undo", "Copy", "SelectAll"})
        g_action_group_activate_action(actions, "edit", g_variant_new_string(command));
    EXPECT_FALSE(g_action_group_get_action_enabled(actions, "unavailable"));

    // Ctrl+comma typed on the window.
    testing::type_control_comma(GTK_WIDGET(studio->shell.window()));
    EXPECT_TRUE(pump_until([] {
        return studio->js("return window.orvane.events.map(e => e.event).join(',')") ==
               "\"open-about,open-settings\"";
    })) << studio->js("return window.orvane.events");
    EXPECT_EQ(studio->js("return window.orvane.events[1].payload"), "null");
}

TEST_F(StudioWindow, SetLanguageRelabelsTheInstalledMenu) {
    GMenuModel* bar = gtk_application_get_menubar(studio->shell.application());
    ASSERT_NE(bar, nullptr);
    const std::vector<std::string> english = menu_labels(bar);
    ASSERT_GE(english.size(), 5u);
    EXPECT_EQ(english[0], "Orvane Studio");
    EXPECT_EQ(english[1], "About Orvane Studio");

    EXPECT_EQ(studio->js("return await window.orvane.invoke('set_language', {lang: 'de'})"),
              "null");
    const auto german = menu_labels(gtk_application_get_menubar(studio->shell.application()));
    ASSERT_EQ(german.size(), english.size());
    EXPECT_EQ(german[0], "Orvane Studio");
    EXPECT_EQ(german[1], "Über Orvane Studio");
    EXPECT_EQ(german[2], "Einstellungen …");
    EXPECT_NE(std::find(german.begin(), german.end(), "Orvane Studio beenden"), german.end());
    EXPECT_NE(std::find(german.begin(), german.end(), "Bearbeiten"), german.end());

    EXPECT_EQ(studio->js("return await window.orvane.invoke('set_language', {lang: 'xx'})"),
              "null");
    EXPECT_EQ(menu_labels(gtk_application_get_menubar(studio->shell.application())), english);
}

TEST_F(StudioWindow, NavigationAwayAndNewWindowsAreRefused) {
    studio->js("window.location.href = 'http://127.0.0.1:9/'; return 0");
    studio->js("window.open('orvane://app/index.html'); return 0");
    pump_for(500ms);
    EXPECT_STREQ(webkit_web_view_get_uri(studio->view()), "orvane://app/index.html");
    EXPECT_EQ(studio->js("return document.getElementById('status').textContent"), "\"Connected.\"");
}

TEST_F(StudioWindow, KeepsAPictureOfTheWindow) {
    pump_for(300ms);
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(studio->shell.window()));
    GdkPixbuf* picture = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                    gdk_window_get_height(window));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(gdk_pixbuf_save(picture, ORVANE_SCREENSHOT, "png", nullptr, nullptr));
    g_object_unref(picture);
}

// Last: the window goes.
TEST_F(StudioWindow, QuitWaitsAtMostForTheCloseWait) {
    studio->js("window.orvane.events.length = 0; return 0");
    const auto start = Clock::now();
    studio->shell.quit();
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 1900ms);
    EXPECT_LT(waited, 2500ms);
}

// The studio as a process, its standard error kept in a file; `display`
// null runs it without one.
pid_t start_studio(const char* display, const std::string& err) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (display)
            setenv("DISPLAY", display, 1);
        else
            unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("XDG_DATA_HOME", studio->home.file("child").c_str(), 1);
        if (!freopen(err.c_str(), "w", stderr)) _exit(126);
        execl(ORVANE_STUDIO_BIN, ORVANE_STUDIO_BIN, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The exit status of `pid` once it ends within `limit`, else none (and it is killed).
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(5ms);
    }
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(StudioWindow, WithoutADisplayTheStudioStops) {
    const std::string err = studio->home.file("no-display.err");
    EXPECT_EQ(wait_exit(start_studio(nullptr, err), 10s), 1);
    EXPECT_NE(read_file(err).find("error while running Orvane Studio: cannot open display"),
              std::string::npos)
        << read_file(err);
}

TEST_F(StudioWindow, QuitWithAPageThatNeverAnswersEndsTheProcess) {
    const std::string err = studio->home.file("quit.err");
    const pid_t pid = start_studio(studio->x.display().c_str(), err);
    ASSERT_TRUE(pump_until([pid] { return testing::has_window_named("Orvane Studio", pid); }))
        << read_file(err);
    std::this_thread::sleep_for(1s);  // the page loads
    ASSERT_TRUE(testing::type_control_key_to("Orvane Studio", pid, "q"));
    const auto start = Clock::now();
    EXPECT_EQ(wait_exit(pid, 5s), 0) << read_file(err);
    // The close wait is 2 s; the margin covers a loaded machine.
    EXPECT_LT(Clock::now() - start, 5000ms);
}

}  // namespace
}  // namespace orvane_studio
