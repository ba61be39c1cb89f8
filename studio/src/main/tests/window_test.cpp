// The studio's window in the test program, under its own Xvfb and session
// bus: the window and its sizes, the page through "ipc" with JSON and bytes,
// events, the menu and its shortcut, refused navigation and a page of another
// origin answered nothing, the native dialogs, and quitting while the page
// never answers. One studio serves every case, in order; quitting comes last.
// Then the studio as a process, keys typed on its window and what reaches
// the page read from its adapter. The window's picture is kept beside the
// test program.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <webkit2/webkit2.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/testing/temp_folder.h"
#include "plugin/testing/scoped_env.h"
#include "studio/src/main/commands/commands.h"
#include "studio/src/main/tests/studio_process.h"
#include "studio/src/main/tests/window_fixture.h"
#include "studio/src/main/tests/x_window.h"
#include "studio/src/main/window/byte_answers.h"
#include "studio/src/main/window/gtk_menu.h"
#include "studio/src/main/window/window_shell.h"

namespace orvane_studio {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::pump_for;
using testing::pump_until;

#if defined(ORVANE_SANITIZED)
// How long a studio may take to end once its close wait is over: a checked
// build, slowed several times, took seconds to tear its web view down on a
// machine busy with other checked builds.
constexpr auto kExitTime = 6s;
#else
constexpr auto kExitTime = 500ms;
#endif

struct Studio : testing::WindowStudio {
    // Every event the core emitted, from any thread, and how often the
    // command "counted" ran.
    std::mutex lock;
    std::vector<std::string> emitted;
    std::atomic<int> counted{0};

    Studio() {
        auto services = std::make_shared<AppServices>();
        services->install_menu = [this](const std::string& lang) {
            return shell.install_menu(lang);
        };
        CommandTable table =
            command_table(offline_services(std::make_shared<updater::Pending>()), services);
        table.add({"bytes_answer", {}, Kind::async, [](const Args&, App&) {
                       return Reply::raw({0, 1, 2, 255});
                   }});
        table.add({"counted", {}, Kind::sync, [this](const Args&, App&) {
                       ++counted;
                       return Reply::null();
                   }});
        make_core(std::move(table));
        core->events().attach([this](const std::string& event, const nlohmann::json&) {
            const std::lock_guard<std::mutex> guard(lock);
            emitted.push_back(event);
        });
        build(main::inner_from(ORVANE_TEST_PAGE));
    }

    // The events emitted since the last call, which forgets them.
    std::vector<std::string> take_emitted() {
        const std::lock_guard<std::mutex> guard(lock);
        return std::exchange(emitted, {});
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

// First, before the page draws: the first frame the view paints (the X
// server shows black before any) has the page's colour, not white.
TEST_F(StudioWindow, TheFirstFrameHasThePagesColour) {
    GtkWidget* view = GTK_WIDGET(studio->view());
    std::array<int, 3> rgb{};
    auto painted = [&] {
        GdkWindow* window = gtk_widget_get_window(view);
        if (window == nullptr || gtk_widget_get_mapped(view) == 0) return false;
        GdkPixbuf* picture = gdk_pixbuf_get_from_window(window, 4, 4, 1, 1);
        if (picture == nullptr) return false;
        const guchar* pixel = gdk_pixbuf_get_pixels(picture);
        rgb = {pixel[0], pixel[1], pixel[2]};
        g_object_unref(picture);
        return rgb != std::array<int, 3>{};
    };
    ASSERT_TRUE(pump_until(painted));
    // The page's #1c1e22 (the test page's own is a shade lighter).
    const std::array<int, 3> page{0x1c, 0x1e, 0x22};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(rgb[i], page[i], 3) << rgb[0] << "," << rgb[1] << "," << rgb[2];
}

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

// A machine without a GPU render node (this one, under Xvfb) draws GL on the
// CPU: the view then draws without it, so that its first screen does not wait
// for a GL pipeline built in software.
TEST_F(StudioWindow, WithoutAGpuTheViewDrawsWithoutGl) {
    std::error_code error;
    bool gpu = false;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        gpu = gpu || entry.path().filename().string().rfind("renderD", 0) == 0;
    if (gpu) GTEST_SKIP() << "this machine has a GPU render node";
    EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(
                  webkit_web_view_get_settings(studio->view())),
              WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

// Before the web engine starts: without a GPU render node its DMA-BUF
// renderer stays off, whose set-up would first build a GL display drawn by
// the CPU; what the user set is kept.
TEST(WebEngine, WithoutARenderNodeTheDmaBufRendererIsOff) {
    constexpr const char* kVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";
    orvane::testing::TempFolder with_node;
    std::ofstream(with_node.file("renderD128")) << "";
    orvane::testing::TempFolder without_node;
    std::ofstream(without_node.file("card0")) << "";
    struct Case {
        const char* dri;
        const char* user;  // the user's value, or none
        const char* expected;
    };
    const Case cases[] = {{"without", nullptr, "1"},
                          {"without", "0", "0"},
                          {"with", nullptr, nullptr},
                          {"none", nullptr, "1"}};
    for (const Case& c : cases) {
        orvane::plugin::testing::ScopedEnv env;
        env.set(kVariable, c.user);
        const std::string dri = std::string(c.dri) == "with"      ? with_node.path()
                                : std::string(c.dri) == "without" ? without_node.path()
                                                                  : with_node.file("missing");
        prepare_web_engine(dri);
        const char* value = std::getenv(kVariable);
        if (c.expected == nullptr)
            EXPECT_EQ(value, nullptr) << c.dri;
        else
            EXPECT_STREQ(value, c.expected) << c.dri << " " << (c.user ? c.user : "unset");
    }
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
    // Asked for text, the handler answers the reply's JSON text, which the
    // bridge reads (a large answer crosses to the page far faster so); an
    // answer's bytes come with the text of their ticket.
    const auto as_text = nlohmann::json::parse(
        studio->js("const a = await window.webkit.messageHandlers.ipc.postMessage("
                   "{name: 'app_info', args: {}, text: true});"
                   "const b = await window.webkit.messageHandlers.ipc.postMessage("
                   "{name: 'bytes_answer', args: {}, text: true});"
                   "return [typeof a, JSON.parse(a).projectsDir, typeof b,"
                   "        typeof JSON.parse(b).__ovBytesAt]"));
    EXPECT_EQ(as_text,
              nlohmann::json::parse(R"(["string", )" + nlohmann::json(projects_dir_text()).dump() +
                                    R"(, "string", "string"])"));
    EXPECT_EQ(studio->js("return (await window.__ovIpc('app_info', {})).projectsDir"),
              nlohmann::json(projects_dir_text()).dump());
    EXPECT_EQ(studio->js("return await window.__ovIpc('no_such_command', {})"),
              "error: " + not_found_text("no_such_command"));
    EXPECT_EQ(studio->js("return await window.__ovIpc('open_link', {url: 'http://x/'})"),
              "error: not a Orvane page");
}

// Early, while the page shows what app_info answered and nothing else. The
// view paints a while after the page has loaded: the picture is taken once
// it shows the page's background below the menu bar.
TEST_F(StudioWindow, KeepsAPictureOfTheWindow) {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(studio->shell.window()));
    GdkPixbuf* picture = nullptr;
    auto page_shown = [&] {
        if (picture != nullptr) g_object_unref(picture);
        picture = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                             gdk_window_get_height(window));
        if (picture == nullptr) return false;
        const guchar* corner =
            gdk_pixbuf_get_pixels(picture) +
            (gdk_pixbuf_get_height(picture) - 5) * gdk_pixbuf_get_rowstride(picture) +
            5 * gdk_pixbuf_get_n_channels(picture);
        return corner[0] == 29 && corner[1] == 31 && corner[2] == 36;
    };
    EXPECT_TRUE(pump_until(page_shown));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(gdk_pixbuf_save(picture, ORVANE_SCREENSHOT, "png", nullptr, nullptr));
    g_object_unref(picture);
}

TEST_F(StudioWindow, BytesBothWays) {
    EXPECT_EQ(
        studio->js("return await window.__ovIpc('select_loop', new Uint8Array([1, 2]).buffer)"),
        "error: invalid args `id` for command `select_loop`: command select_loop expected a "
        "value for key id but the IPC call used a bytes payload");
    // The web process's extension is there: bytes come as its message.
    EXPECT_EQ(studio->js("return window.__ovBytesPush"), "true");
    EXPECT_EQ(studio->js("const b = await window.__ovIpc('bytes_answer', {});"
                         "return [b instanceof ArrayBuffer, Array.from(new Uint8Array(b))]"),
              "[true,[0,1,2,255]]");
    EXPECT_EQ(studio->js("const r = await window.webkit.messageHandlers.ipc.postMessage("
                         "  {name: 'bytes_answer', args: {}, push: true});"
                         "return [r.pushed, r.__ovBytesAt.length]"),
              "[true,64]");
    EXPECT_EQ(studio->js("const all = await Promise.all([1, 2, 3].map((n) =>"
                         "  window.__ovIpc('gui_frame', {w: n, h: 1, force: true})));"
                         "return all.map((b) => b.byteLength)"),
              "[4,8,12]")
        << "answers under way at once each get their own bytes";
    EXPECT_EQ(studio->js("const b = await window.orvane.invoke('bytes_answer');"
                         "return [b instanceof Uint8Array, b.length]"),
              "[true,4]");
}

// A command's bytes wait under a random ticket for one fetch; the oldest of
// those never fetched go once the kept bytes pass the budget, the newest stays.
TEST(ByteAnswers, ATicketTakesItsBytesOnceAndTheOldestGoFirst) {
    ByteAnswers answers(10);
    const std::string a = answers.put({1, 2, 3, 4});
    const std::string b = answers.put({5, 6, 7, 8});
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
    EXPECT_EQ(answers.take(b), (Bytes{5, 6, 7, 8}));
    EXPECT_EQ(answers.take(b), std::nullopt) << "good for one fetch";
    EXPECT_EQ(answers.take(a.substr(0, 63)), std::nullopt);
    EXPECT_EQ(answers.take(""), std::nullopt);

    const std::string c = answers.put({9, 9, 9, 9});
    const std::string d = answers.put({0, 0, 0, 0});
    EXPECT_EQ(answers.count(), 2u) << "12 bytes are over the budget of 10";
    EXPECT_EQ(answers.size(), 8u);
    EXPECT_EQ(answers.take(a), std::nullopt) << "the oldest went";
    EXPECT_EQ(answers.take(c), (Bytes{9, 9, 9, 9}));

    const std::string big = answers.put(Bytes(40, 1));
    EXPECT_EQ(answers.count(), 1u);
    EXPECT_EQ(answers.take(d), std::nullopt);
    EXPECT_EQ(answers.take(big)->size(), 40u) << "the newest stays, whatever its size";
}

TEST_F(StudioWindow, BytesComeOnTheirOwnChannelForTheirTicketOnce) {
    EXPECT_EQ(studio->js(R"(
        const r = await window.webkit.messageHandlers.ipc.postMessage(
            {name: 'bytes_answer', args: {}});
        const url = '/__bytes/' + r.__ovBytesAt;
        const status = (p) => p.then((a) => a.status, () => 'refused');
        const first = await fetch(url);
        const bytes = Array.from(new Uint8Array(await first.arrayBuffer()));
        return [r.__ovBytesAt.length, bytes, await status(fetch(url)),
                await status(fetch('/__bytes/' + '0'.repeat(64))),
                await status(fetch(url.replace('/__bytes/', '/__bytes//')))];
    )"),
              R"([64,[0,1,2,255],"refused","refused","refused"])");
    EXPECT_EQ(studio->js("await window.__ovIpc('gui_frame', {w: 2, h: 1, force: true});"
                         "const b = await window.__ovIpc('gui_frame', {w: 2, h: 1, force: false});"
                         "return [b instanceof ArrayBuffer, b.byteLength]"),
              "[true,0]")
        << "nothing changed: no bytes and no fetch";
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
    studio->take_emitted();
    g_action_group_activate_action(actions, "menu", g_variant_new_string("about"));
    for (const char* command : {"Undo", "Redo", "Cut", "Copy", "Paste", "SelectAll"})
        g_action_group_activate_action(actions, "edit", g_variant_new_string(command));
    EXPECT_FALSE(g_action_group_get_action_enabled(actions, "unavailable"));

    // Ctrl+comma typed on the window.
    testing::type_control_comma(GTK_WIDGET(studio->shell.window()));
    EXPECT_TRUE(pump_until([] {
        return studio->js("return window.orvane.events.map(e => e.event).join(',')") ==
               "\"open-about,open-settings\"";
    })) << studio->js("return window.orvane.events");
    EXPECT_EQ(studio->js("return window.orvane.events[1].payload"), "null");
    // The edit items emitted nothing of their own.
    EXPECT_EQ(studio->take_emitted(), (std::vector<std::string>{"open-about", "open-settings"}));
}

TEST_F(StudioWindow, SetLanguageRelabelsTheInstalledMenu) {
    GMenuModel* bar = gtk_application_get_menubar(studio->shell.application());
    ASSERT_NE(bar, nullptr);
    const std::vector<std::string> english = menu_labels(bar);
    ASSERT_GE(english.size(), 5u);
    EXPECT_EQ(english[0], "Orvane Studio");
    EXPECT_EQ(english[1], "About Orvane Studio");
    // Nothing only macOS has.
    for (const char* mac : {"Services", "Hide Orvane Studio", "Hide Others", "Show All"})
        EXPECT_EQ(std::find(english.begin(), english.end(), mac), english.end()) << mac;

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

// Were a page of another origin ever shown (the navigation check is the
// first guard), "ipc" still answers it nothing and runs no command.
TEST_F(StudioWindow, ARemotePageGetsNothingThroughIpc) {
    WebKitWebView* view = studio->view();
    webkit_web_view_load_alternate_html(view, "<p>elsewhere</p>", "http://127.0.0.1:9/", nullptr);
    ASSERT_TRUE(pump_until([view] {
        return !webkit_web_view_is_loading(view) &&
               std::string_view(webkit_web_view_get_uri(view)) == "http://127.0.0.1:9/" &&
               studio->js("return document.body.textContent") == "\"elsewhere\"";
    }));
    EXPECT_EQ(studio->js("return typeof window.__ovIpc"), "\"function\"")
        << "the bridge script is in every page; the handler decides";

    EXPECT_EQ(studio->js("return await window.__ovIpc('counted', {})"),
              "error: not the studio's page");
    EXPECT_EQ(studio->js("return await window.__ovIpc('counted', new Uint8Array([1]).buffer)"),
              "error: not the studio's page");
    EXPECT_EQ(studio->js("return await window.__ovShell('app_version', {})"),
              "error: not the studio's page");
    EXPECT_EQ(studio->js("return await window.__ovIpc('close_ready', {})"),
              "error: not the studio's page");
    pump_for(100ms);
    EXPECT_EQ(studio->counted.load(), 0);

    // The studio's own page is answered again.
    webkit_web_view_load_uri(view, "orvane://app/index.html");
    ASSERT_TRUE(pump_until([] {
        return studio->js("return document.getElementById('status').textContent") ==
               "\"Connected.\"";
    }));
    EXPECT_EQ(studio->js("return await window.__ovIpc('counted', {})"), "null");
    EXPECT_EQ(studio->counted.load(), 1);
}

// The showing top-level window of `type`, or null.
GtkWidget* shown_window_of(GType type) {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* it = windows; it != nullptr && found == nullptr; it = it->next)
        if (G_TYPE_CHECK_INSTANCE_TYPE(it->data, type) &&
            gtk_widget_get_visible(GTK_WIDGET(it->data)))
            found = GTK_WIDGET(it->data);
    g_list_free(windows);
    return found;
}

std::string button_label(GtkWidget* dialog, gint response) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    const gchar* label = button ? gtk_button_get_label(GTK_BUTTON(button)) : nullptr;
    return label ? label : "";
}

void click(GtkWidget* dialog, gint response) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    ASSERT_NE(button, nullptr) << response;
    gtk_button_clicked(GTK_BUTTON(button));
}

// What the question dialog shows, and what the page gets for each way of closing it.
TEST_F(StudioWindow, TheQuestionDialogAnswersThePage) {
    enum class Close { first, second, window };
    struct Case {
        const char* args;
        const char* title;
        const char* message;
        GtkMessageType type;
        const char* first;
        const char* second;
        Close close;
        const char* answer;
    };
    const Case cases[] = {
        {"{message: 'Move “Kick” to the Trash?', kind: 'warning'}", "", "Move “Kick” to the Trash?",
         GTK_MESSAGE_WARNING, "Yes", "No", Close::first, "true"},
        {"{message: 'The block’s code is replaced by the example.', title: 'Start from “Fuzz”?', "
         "okLabel: 'Replace', cancelLabel: 'Cancel'}",
         "Start from “Fuzz”?", "The block’s code is replaced by the example.", GTK_MESSAGE_QUESTION,
         "Replace", "Cancel", Close::second, "false"},
        {"{message: 'Gone', kind: 'error', okLabel: 'Retry'}", "", "Gone", GTK_MESSAGE_ERROR,
         "Retry", "No", Close::window, "false"},
        {"{message: 'Note', kind: 'info'}", "", "Note", GTK_MESSAGE_INFO, "Yes", "No", Close::first,
         "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string body =
            std::string("return await window.__ovShell('dialog_message', ") + c.args + ")";
        auto call = studio->start_js(body);
        GtkWidget* dialog = nullptr;
        ASSERT_TRUE(
            pump_until([&] { return (dialog = shown_window_of(GTK_TYPE_MESSAGE_DIALOG)); }));
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), studio->shell.window());
        EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
        const gchar* title = gtk_window_get_title(GTK_WINDOW(dialog));
        EXPECT_EQ(std::string(title ? title : ""), c.title);
        gchar* text = nullptr;
        GtkMessageType type = GTK_MESSAGE_OTHER;
        g_object_get(dialog, "text", &text, "message-type", &type, nullptr);
        EXPECT_EQ(std::string(text ? text : ""), c.message);
        g_free(text);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(button_label(dialog, GTK_RESPONSE_YES), c.first);
        EXPECT_EQ(button_label(dialog, GTK_RESPONSE_NO), c.second);
        EXPECT_FALSE(call->done) << "the page waits for the person";
        if (c.close == Close::first) click(dialog, GTK_RESPONSE_YES);
        if (c.close == Close::second) click(dialog, GTK_RESPONSE_NO);
        if (c.close == Close::window) gtk_window_close(GTK_WINDOW(dialog));
        EXPECT_EQ(studio->finish(*call, body), c.answer);
        EXPECT_TRUE(pump_until([] { return shown_window_of(GTK_TYPE_MESSAGE_DIALOG) == nullptr; }));
    }
}

std::vector<std::string> filter_names(GtkFileChooser* chooser) {
    std::vector<std::string> names;
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    for (GSList* it = filters; it != nullptr; it = it->next)
        names.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(it->data)));
    g_slist_free(filters);
    return names;
}

// The chooser the page asked for, with its title and action, modal to the
// studio's window; the desktop's own chooser where a portal serves one, GTK's
// dialog here.
GtkFileChooser* shown_chooser(const char* title, GtkFileChooserAction action) {
    GtkWidget* dialog = nullptr;
    EXPECT_TRUE(
        pump_until([&] { return (dialog = shown_window_of(GTK_TYPE_FILE_CHOOSER_DIALOG)); }));
    if (dialog == nullptr) return nullptr;
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), studio->shell.window());
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), title);
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), action);
    return GTK_FILE_CHOOSER(dialog);
}

TEST_F(StudioWindow, TheOpenDialogAnswersThePathsChosen) {
    const std::filesystem::path folder = studio->home.file("audio");
    std::filesystem::create_directories(folder);
    for (const char* name : {"a kick.wav", "b.flac"}) std::ofstream(folder / name) << "x";

    const std::string several =
        "return (await window.__ovShell('dialog_open', {title: 'Add samples', multiple: true, "
        "filters: [{name: 'Audio', extensions: ['wav', 'flac']}, {name: 'All', extensions: "
        "['*']}]})).sort()";
    auto call = studio->start_js(several);
    GtkFileChooser* chooser = shown_chooser("Add samples", GTK_FILE_CHOOSER_ACTION_OPEN);
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(gtk_file_chooser_get_select_multiple(chooser));
    EXPECT_EQ(filter_names(chooser), (std::vector<std::string>{"Audio", "All"}));
    // Both files of the folder, chosen as a person would with Ctrl+A.
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    ASSERT_TRUE(pump_until([&] {
        gtk_file_chooser_select_all(chooser);
        GSList* chosen = gtk_file_chooser_get_filenames(chooser);
        const guint count = g_slist_length(chosen);
        g_slist_free_full(chosen, g_free);
        return count == 2;
    }));
    click(GTK_WIDGET(chooser), GTK_RESPONSE_ACCEPT);
    EXPECT_EQ(
        studio->finish(*call, several),
        nlohmann::json({(folder / "a kick.wav").string(), (folder / "b.flac").string()}).dump());

    // One file, cancelled: nothing.
    const std::string one =
        "return await window.__ovShell('dialog_open', {title: 'Choose an audio file'})";
    call = studio->start_js(one);
    chooser = shown_chooser("Choose an audio file", GTK_FILE_CHOOSER_ACTION_OPEN);
    ASSERT_NE(chooser, nullptr);
    EXPECT_FALSE(gtk_file_chooser_get_select_multiple(chooser));
    click(GTK_WIDGET(chooser), GTK_RESPONSE_CANCEL);
    EXPECT_EQ(studio->finish(*call, one), "null");
    EXPECT_TRUE(
        pump_until([] { return shown_window_of(GTK_TYPE_FILE_CHOOSER_DIALOG) == nullptr; }));
}

TEST_F(StudioWindow, TheSaveDialogProposesTheNameAndAnswersThePath) {
    const std::filesystem::path folder = studio->home.file("exports");
    std::filesystem::create_directories(folder);
    const std::string body =
        "return await window.__ovShell('dialog_save', {title: 'Export', defaultPath: " +
        nlohmann::json((folder / "Drive (Windows).zip").string()).dump() +
        ", filters: [{name: 'Zip archive', extensions: ['zip']}]})";
    auto call = studio->start_js(body);
    GtkFileChooser* chooser = shown_chooser("Export", GTK_FILE_CHOOSER_ACTION_SAVE);
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
    EXPECT_EQ(filter_names(chooser), (std::vector<std::string>{"Zip archive"}));
    gchar* name = gtk_file_chooser_get_current_name(chooser);
    EXPECT_STREQ(name, "Drive (Windows).zip");
    g_free(name);
    ASSERT_TRUE(pump_until([&] {
        gchar* current = gtk_file_chooser_get_current_folder(chooser);
        const bool there = current != nullptr && folder == current;
        g_free(current);
        return there;
    }));
    click(GTK_WIDGET(chooser), GTK_RESPONSE_ACCEPT);
    EXPECT_EQ(studio->finish(*call, body),
              nlohmann::json((folder / "Drive (Windows).zip").string()).dump());
}

// Last: the window goes.
TEST_F(StudioWindow, QuitWaitsAtMostForTheCloseWait) {
    studio->js("window.orvane.events.length = 0; return 0");
    studio->take_emitted();
    const auto start = Clock::now();
    studio->shell.quit();
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 1900ms);
    EXPECT_LT(waited, 2500ms);
    // Quitting tells the page, and nothing else.
    EXPECT_EQ(studio->take_emitted(), std::vector<std::string>{"close-requested"});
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

// The events the adapter of a studio process streams, read on a thread of
// their own while the test goes on.
class EventStream {
public:
    explicit EventStream(const testing::StudioProcess& studio) : client_(studio.client()) {
        client_.set_read_timeout(30, 0);
        reader_ = std::thread([this] {
            client_.Get("/events", [this](const char* data, std::size_t size) {
                const std::lock_guard<std::mutex> guard(lock_);
                text_.append(data, size);
                return true;
            });
        });
    }
    ~EventStream() {
        client_.stop();
        reader_.join();
    }

    // Waits until the stream holds `line` (an event's whole line) and
    // forgets everything up to and including it; false when it did not come.
    bool take(const std::string& line, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            {
                const std::lock_guard<std::mutex> guard(lock_);
                if (const auto at = text_.find(line); at != std::string::npos) {
                    text_.erase(0, at + line.size());
                    return true;
                }
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    std::string text() {
        const std::lock_guard<std::mutex> guard(lock_);
        return text_;
    }

private:
    httplib::Client client_;
    std::mutex lock_;
    std::string text_;
    std::thread reader_;
};

// The studio as a person meets it, with the test page that never answers
// "close-requested": Ctrl+comma typed on its window reaches the page as
// "open-settings"; Ctrl+Q tells the page "close-requested" and nothing else,
// and the process ends by itself once the close wait is over.
TEST_F(StudioWindow, KeysTypedOnTheStudioReachThePageAndQuitEndsIt) {
    const std::string folder = studio->home.file("keys");
    std::filesystem::create_directories(folder);
    testing::StudioProcess process(
        folder, {{"XDG_DATA_HOME", studio->home.file("child")}, {"WAYLAND_DISPLAY", ""}},
        {"--page", ORVANE_TEST_PAGE});
    ASSERT_GT(process.port(), 0) << process.errors();
    const pid_t pid = process.pid();
    ASSERT_TRUE(pump_until([pid] { return testing::has_window_named("Orvane Studio", pid); }))
        << process.errors();

    // The stream is open once an event sent through the adapter comes back on it.
    EventStream events(process);
    ASSERT_TRUE(pump_until([&] {
        process.client().Post("/test/drop", R"({"paths": ["/probe"]})", "application/json");
        return events.take(R"({"event":"window-drop","payload":{"paths":["/probe"],"type":"drop"}})"
                           "\n",
                           100ms);
    })) << process.errors();
    process.client().Post("/test/drop", R"({"paths": ["/ready"]})", "application/json");
    ASSERT_TRUE(
        events.take(R"({"event":"window-drop","payload":{"paths":["/ready"],"type":"drop"}})"
                    "\n",
                    10s));

    ASSERT_TRUE(testing::type_control_key_to("Orvane Studio", pid, "comma"));
    EXPECT_TRUE(events.take("{\"event\":\"open-settings\",\"payload\":null}\n", 10s))
        << events.text();

    ASSERT_TRUE(testing::type_control_key_to("Orvane Studio", pid, "q"));
    const auto start = Clock::now();
    EXPECT_EQ(process.wait_exit(10s), 0) << process.errors();
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 1900ms) << "the close wait";
    EXPECT_LT(took, 2s + kExitTime);
    EXPECT_EQ(events.text(), "{\"event\":\"close-requested\",\"payload\":null}\n");
}

}  // namespace
}  // namespace orvane_studio
