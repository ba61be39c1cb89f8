// The studio's window under Xvfb and a session bus of the benchmark's own:
// from exec to the window mapped (the studio as a process), from exec to the
// page's first screen drawn in the window, from building
// the window with the built-in page to its first app_info answer, an
// app_info round trip from page script through "ipc" (the median of 200, as
// the counter median_ms), changed GUI preview frames and a Try-mode drag.
//
// ORVANE_BENCH_STUDIO and ORVANE_BENCH_STUDIO_IPC name other builds of
// orvane-studio and orvane-studio-ipc for the first-screen benchmarks (a
// build of other sources, for a comparison in the same run conditions).
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/testing/temp_folder.h"
#include "plugin/testing/scoped_env.h"
#include "plugin/testing/xvfb.h"
#include "studio/src/main/commands/commands.h"
#include "studio/src/main/core/dispatcher.h"
#include "studio/src/main/startup/start_trace.h"
#include "studio/src/main/state/app_state.h"
#include "studio/src/main/tests/session_bus.h"
#include "studio/src/main/window/window_shell.h"

// Last: its macros (Status, None) would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace orvane_studio;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Session {
    orvane::plugin::testing::ScopedEnv env;
    orvane::plugin::testing::Xvfb x{"1920x1200x24"};
    testing::SessionBus bus;
    orvane::testing::TempFolder home;
    Session() {
        env.set("NO_AT_BRIDGE", "1");
        env.set("GTK_A11Y", "none");
        env.set("GTK_USE_PORTAL", "0");
        env.set("HOME", home.path().c_str());
        env.set("XDG_DATA_HOME", home.file("data").c_str());
    }
};

Session& session() {
    static Session made;
    return made;
}

Window mapped_window(Display* display, std::string_view title) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes{};
        char* name = nullptr;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && XFetchName(display, children[i], &name) && name &&
            title == name)
            found = children[i];
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}

bool mapped_window_named(Display* display, std::string_view title) {
    return mapped_window(display, title) != 0;
}

// Whether the window shows a screen of the page: below the menu bar, at
// least a dozen colours (text and pictures drawn, not a blank view).
bool shows_a_screen(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    XImage* image =
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    std::set<unsigned long> colours;
    for (int y = attributes.height / 8; y < attributes.height && colours.size() < 12; y += 3)
        for (int x = 0; x < attributes.width && colours.size() < 12; x += 3)
            colours.insert(XGetPixel(image, x, y) & 0xffffff);
    XDestroyImage(image);
    return colours.size() >= 12;
}

void BM_ExecToWindowMapped(benchmark::State& state) {
    Session& s = session();
    // A window may go while it is examined: no X error ends the benchmark.
    XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
    Display* display = XOpenDisplay(s.x.display().c_str());
    if (display == nullptr) return state.SkipWithError("no display");
    for (auto _ : state) {
        const auto start = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execl(ORVANE_STUDIO_BIN, ORVANE_STUDIO_BIN, static_cast<char*>(nullptr));
            _exit(127);
        }
        bool mapped = false;
        while (!mapped && Clock::now() - start < 20s) {
            mapped = mapped_window_named(display, "Orvane Studio");
            if (!mapped) std::this_thread::sleep_for(1ms);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        if (!mapped) state.SkipWithError("the window did not map");
        // The killed studio's window is gone before the next one starts.
        while (mapped_window_named(display, "Orvane Studio")) std::this_thread::sleep_for(5ms);
    }
    XCloseDisplay(display);
}
BENCHMARK(BM_ExecToWindowMapped)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The program `variable` names, else `built`.
std::string program(const char* variable, const char* built) {
    const char* other = std::getenv(variable);
    return other != nullptr && *other != '\0' ? other : built;
}

// The first line of each mark in a start-up trace (start_trace.h), in
// milliseconds after `start`.
std::map<std::string, double> trace_marks(const std::filesystem::path& file,
                                          Clock::time_point start) {
    const double origin =
        std::chrono::duration<double, std::micro>(start.time_since_epoch()).count();
    std::map<std::string, double> marks;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const auto blank = line.find(' ');
        if (blank == std::string::npos) continue;
        marks.emplace(line.substr(blank + 1), (std::stod(line.substr(0, blank)) - origin) / 1000);
    }
    return marks;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The window's medians of the last BM_ExecToFirstScreen: from exec, from its
// navigation and from its load's start to the first screen, in milliseconds.
struct FirstScreen {
    double exec_ms = 0;
    double navigation_ms = 0;
    // From the load's start in the web process, which is up by then.
    double load_ms = 0;
};
FirstScreen window_figures;

// From exec to the page's first screen drawn in the window, in a fresh HOME
// each time. Counters: when the window mapped (mapped_ms), when the window
// started its page's navigation (navigate_ms) and from there to the first
// screen (navigation_to_screen_ms), and from the load's start in the web
// process, once that is up, to the first screen (load_to_screen_ms), all
// medians. The studio's start-up trace
// of each run gives the median time of every mark, printed after the runs.
void BM_ExecToFirstScreen(benchmark::State& state) {
    Session& s = session();
    XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
    Display* display = XOpenDisplay(s.x.display().c_str());
    if (display == nullptr) return state.SkipWithError("no display");
    std::vector<double> mapped, navigate, to_screen, page_to_screen;
    std::map<std::string, std::vector<double>> marks;
    for (auto _ : state) {
        // The environment of the child made before the fork: a fresh HOME.
        orvane::testing::TempFolder home;
        const std::string trace = home.file("start-trace");
        std::vector<std::string> env{"HOME=" + home.path(), "XDG_DATA_HOME=" + home.file("data"),
                                     std::string(orvane_studio::kStartTraceVariable) + "=" + trace};
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string_view(*e).rfind("HOME=", 0) != 0 &&
                std::string_view(*e).rfind("XDG_DATA_HOME=", 0) != 0)
                env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string studio_bin = program("ORVANE_BENCH_STUDIO", ORVANE_STUDIO_BIN);
        const auto start = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execle(studio_bin.c_str(), studio_bin.c_str(), static_cast<char*>(nullptr),
                   envp.data());
            _exit(127);
        }
        Window window = 0;
        bool shown = false;
        while (!shown && Clock::now() - start < 30s) {
            if (window == 0 && (window = mapped_window(display, "Orvane Studio")) != 0)
                mapped.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            shown = window != 0 && shows_a_screen(display, window);
            if (!shown) std::this_thread::sleep_for(2ms);
        }
        const double screen_ms =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime(screen_ms / 1000);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        if (!shown) state.SkipWithError("the page showed no screen");
        std::map<std::string, double> traced = trace_marks(trace, start);
        traced.emplace("first screen", screen_ms);
        for (const auto& [what, ms] : traced) marks[what].push_back(ms);
        if (const auto at = traced.find("navigate"); at != traced.end()) {
            navigate.push_back(at->second);
            to_screen.push_back(screen_ms - at->second);
        }
        if (const auto at = traced.find("load started"); at != traced.end())
            page_to_screen.push_back(screen_ms - at->second);
        while (mapped_window_named(display, "Orvane Studio")) std::this_thread::sleep_for(5ms);
    }
    state.counters["mapped_ms"] = median(mapped);
    state.counters["navigate_ms"] = median(navigate);
    state.counters["navigation_to_screen_ms"] = median(to_screen);
    state.counters["load_to_screen_ms"] = median(page_to_screen);
    window_figures = {median(marks["first screen"]), median(to_screen), median(page_to_screen)};
    std::vector<std::pair<double, std::string>> order;
    for (const auto& [what, ms] : marks) order.emplace_back(median(ms), what);
    std::sort(order.begin(), order.end());
    std::fprintf(stderr, "Start-up marks (median ms after exec, of %zu runs):\n", to_screen.size());
    for (const auto& [ms, what] : order) std::fprintf(stderr, "  %8.1f  %s\n", ms, what.c_str());
    XCloseDisplay(display);
}
BENCHMARK(BM_ExecToFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

#ifdef ORVANE_STUDIO_IPC_BIN
// The same page in chromium through the loopback adapter, on the same machine
// and in the same run (e2e/first-screen.bench.mjs): from navigation to the
// first frame with the app's screen and to the first with its text, medians,
// with the browser's cache off (cold, as the window's first start) and on
// (warm). The ratios set the window's figures of BM_ExecToFirstScreen against
// chromium's cold first screen with text: from the window's navigation
// (navigation_ratio), from exec (exec_ratio) and from the load's start, with
// the web process up as chromium's renderer is (load_ratio).
void BM_ChromiumFirstScreen(benchmark::State& state) {
    for (auto _ : state) {
        const std::string command = std::string("cd '") + ORVANE_FRONTEND_DIR +
                                    "' && ORVANE_STUDIO_IPC='" +
                                    program("ORVANE_BENCH_STUDIO_IPC", ORVANE_STUDIO_IPC_BIN) +
                                    "' '" + ORVANE_NODE + "' e2e/first-screen.bench.mjs";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                out.append(buffer, n);
            pclose(pipe);
        }
        const auto figures = nlohmann::json::parse(out, nullptr, false);
        if (!figures.is_object() || !figures.contains("cold") || !figures.contains("warm"))
            return state.SkipWithError("the chromium bench gave no figures");
        const double cold_text = figures["cold"].value("screen_with_text", 0.0);
        state.counters["cold_screen_ms"] = figures["cold"].value("screen", 0.0);
        state.counters["cold_screen_with_text_ms"] = cold_text;
        state.counters["warm_screen_ms"] = figures["warm"].value("screen", 0.0);
        state.counters["warm_screen_with_text_ms"] = figures["warm"].value("screen_with_text", 0.0);
        if (cold_text > 0 && window_figures.exec_ms > 0) {
            state.counters["navigation_ratio"] = window_figures.navigation_ms / cold_text;
            state.counters["exec_ratio"] = window_figures.exec_ms / cold_text;
            state.counters["load_ratio"] = window_figures.load_ms / cold_text;
        }
    }
}
BENCHMARK(BM_ChromiumFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

// The studio's command table, with app_info noting when it first answered.
CommandTable noting_app_info(std::atomic<bool>& answered) {
    const CommandTable full = command_table(offline_services(std::make_shared<updater::Pending>()));
    CommandTable noting;
    for (const std::string& name : full.names()) {
        Command command = *full.find(name);
        if (name == "app_info")
            command.body = [body = command.body, &answered](const Args& args, App& app) {
                Reply reply = body(args, app);
                answered = true;
                return reply;
            };
        noting.add(std::move(command));
    }
    return noting;
}

// One studio in this process, as the window tests build it.
struct InProcess {
    AppState state;
    WindowShell shell{{session().home.file("web"), 2000ms, ORVANE_WEB_EXTENSIONS}};
    std::atomic<bool> app_info_answered{false};
    std::unique_ptr<Core> core;
    InProcess() {
        state.engine.audio_error = "no audio in this benchmark";
        state.remote = remote::Remote::start();
        core = std::make_unique<Core>(noting_app_info(app_info_answered), &state);
    }

    // Runs `body` as an async function in the page: its value as JSON, or
    // empty when it failed or gave no answer within 30 s (a web process that
    // went away answers nothing).
    std::string js(const std::string& body) {
        struct Done {
            bool done = false;
            std::string out;
        };
        auto done = std::make_shared<Done>();
        webkit_web_view_call_async_javascript_function(
            shell.web_view(), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                const std::unique_ptr<std::shared_ptr<Done>> d(
                    static_cast<std::shared_ptr<Done>*>(data));
                JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(source), result, nullptr);
                if (value) {
                    gchar* json = jsc_value_to_json(value, 0);
                    (*d)->out = json ? json : "";
                    g_free(json);
                    g_object_unref(value);
                }
                (*d)->done = true;
            },
            new std::shared_ptr<Done>(done));
        // The main loop blocks between events as the studio's own does: a
        // loop that polls and sleeps would add its sleeps to every answer.
        bool late = false;
        const guint timer = g_timeout_add(
            30000,
            +[](gpointer flag) -> gboolean {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &late);
        while (!done->done && !late) g_main_context_iteration(nullptr, TRUE);
        if (!late) g_source_remove(timer);
        return done->out;
    }
};

InProcess* studio = nullptr;

void BM_BuildToFirstAppInfo(benchmark::State& state) {
    session();
    for (auto _ : state) {
        const auto start = Clock::now();
        studio = new InProcess();
        if (studio->shell.build(main::inner(), *studio->core))
            return state.SkipWithError("no window");
        // The page asks for app_info as it starts; the answer is on its way
        // once the command has run (the round trip below is its whole cost).
        while (!studio->app_info_answered && Clock::now() - start < 20s)
            g_main_context_iteration(nullptr, FALSE);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!studio->app_info_answered) state.SkipWithError("the page did not ask for app_info");
    }
}
BENCHMARK(BM_BuildToFirstAppInfo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AppInfoRoundTrip(benchmark::State& state) {
    if (studio == nullptr) return state.SkipWithError("no studio");
    for (auto _ : state) {
        const std::string median = studio->js(
            "const times = [];"
            "for (let i = 0; i < 200; i += 1) {"
            "  const start = performance.now();"
            "  await window.__ovIpc('app_info', {});"
            "  times.push(performance.now() - start);"
            "}"
            "times.sort((a, b) => a - b);"
            "return (times[99] + times[100]) / 2;");
        if (median.empty()) return state.SkipWithError("the page did not answer");
        state.counters["median_ms"] = std::stod(median);
    }
}
BENCHMARK(BM_AppInfoRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(3);

// A changed 1200x800 GUI preview frame through the window, 60 in a row: the
// frames a second and the median from request to ImageData (frame_ms), with
// the bytes sent to the web process's extension (pushed is 1) when it is
// there; then the same call answered by the "ipc" handler alone, the ticket
// of the bytes (reply_ms), and with the bytes fetched on the page's scheme
// up to ImageData (fetched_ms).
void BM_GuiFrameThroughWindow(benchmark::State& state) {
    if (studio == nullptr) return state.SkipWithError("no studio");
    for (auto _ : state) {
        const auto figures = nlohmann::json::parse(
            studio->js("const args = {w: 1200, h: 800, force: true};"
                       "const median = (t) => t.sort((a, b) => a - b)[t.length >> 1];"
                       "const frames = []; const replies = []; const fetched = [];"
                       "const started = performance.now();"
                       "for (let i = 0; i < 60; i += 1) {"
                       "  const start = performance.now();"
                       "  const b = await window.__ovIpc('gui_frame', args);"
                       "  new ImageData(new Uint8ClampedArray(b), 1200, 800);"
                       "  frames.push(performance.now() - start);"
                       "}"
                       "const fps = 60000 / (performance.now() - started);"
                       "for (let i = 0; i < 20; i += 1) {"
                       "  const start = performance.now();"
                       "  const r = await window.webkit.messageHandlers.ipc.postMessage("
                       "    {name: 'gui_frame', args});"
                       "  replies.push(performance.now() - start);"
                       "  const b = await (await fetch('/__bytes/' + r.__ovBytesAt)).arrayBuffer();"
                       "  new ImageData(new Uint8ClampedArray(b), 1200, 800);"
                       "  fetched.push(performance.now() - start);"
                       "}"
                       "return {fps, frame: median(frames), reply: median(replies),"
                       "        fetched: median(fetched), pushed: window.__ovBytesPush === true};"),
            nullptr, false);
        if (!figures.is_object()) return state.SkipWithError("the page gave no figures");
        state.counters["frames_per_s"] = figures.value("fps", 0.0);
        state.counters["frame_ms"] = figures.value("frame", 0.0);
        state.counters["reply_ms"] = figures.value("reply", 0.0);
        state.counters["fetched_ms"] = figures.value("fetched", 0.0);
        state.counters["pushed"] = figures.value("pushed", false) ? 1 : 0;
    }
}
BENCHMARK(BM_GuiFrameThroughWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

// A Try-mode drag on a knob through the window, as the Look tab's stage
// makes one: the automatic interface of the Drive template drawn at
// 1200 x 800, the knob at its lowest value, a press, then 90 moves each
// followed by a frame that is drawn on a canvas when it changed, at device
// pixel ratio 1 and 2 (a frame of 1200 x 800 or 2400 x 1600); the second
// argument 1 asks, as the stage does, for what changed since the frame shown
// and patches the canvas, 0 takes whole frames. Changed frames a second, the page's cost per
// changed frame and per empty answer (the median and the 95th centile), the bytes of a changed
// frame's answer (the median, answer_kb), and the medians of the gui_mouse and the gui_frame round
// trips (the latter up to the bytes).
void BM_TryDragThroughWindow(benchmark::State& state) {
    if (studio == nullptr) return state.SkipWithError("no studio");
    const std::string dpr = std::to_string(state.range(0));
    const std::string patches = std::to_string(state.range(1));
    for (auto _ : state) {
        const auto figures = nlohmann::json::parse(
            studio->js(
                "const call = window.__ovIpc;"
                "const dpr = " +
                dpr +
                ";"
                "const dir = await call('create_project',"
                "  {template: 'drive', name: 'Drag', vendor: 'Ada'});"
                "const project = JSON.parse((await call('open_project', {dir})).json);"
                "const layout = await call('gui_default_layout',"
                "  {dir, json: JSON.stringify(project)});"
                "project.gui = {size: [1200, 800], layers: [{type: 'group', x: 0, y: 0,"
                "  w: 1200, h: 800, content: layout.size, children: layout.layers}]};"
                "await call('gui_load', {dir, json: JSON.stringify(project)});"
                "const {boxes} = await call('gui_boxes', {});"
                "const knob = boxes.find((b) => /children\\[\\d+\\]\\.children"
                "\\[\\d+\\]$/.test(b.path) && b.quad[2] - b.quad[0] > 60);"
                "const x = (knob.quad[0] + knob.quad[2]) / 2;"
                "const y = (knob.quad[1] + knob.quad[5]) / 2;"
                "const [w, h] = [1200 * dpr, 800 * dpr];"
                "const canvas = document.createElement('canvas');"
                "canvas.width = w; canvas.height = h;"
                "const g = canvas.getContext('2d');"
                "const patches = " +
                patches +
                ";"
                "let since = 0;"
                "const frame = (force) => call('gui_frame',"
                "  patches ? {w, h, force, since} : {w, h, force});"
                // The stage's drawing of a patch: each area at its place.
                "const draw = (bytes) => {"
                "  if (!patches) {"
                "    g.putImageData(new ImageData(new Uint8ClampedArray(bytes), w, h), 0, 0);"
                "    return;"
                "  }"
                "  const v = new DataView(bytes);"
                "  since = v.getUint32(0, true);"
                "  const n = v.getUint32(4, true);"
                "  let at = 8 + 16 * n;"
                "  for (let i = 0; i < n; i++) {"
                "    const [x, y, aw, ah] = [0, 1, 2, 3].map("
                "      (k) => v.getUint32(8 + 16 * i + 4 * k, true));"
                "    g.putImageData(new ImageData("
                "      new Uint8ClampedArray(bytes, at, aw * ah * 4), aw, ah), x, y);"
                "    at += aw * ah * 4;"
                "  }"
                "};"
                // The knob starts at its lowest value: a drag far down first.
                "for (const [kind, at] of [[0, y], [1, y + 2000], [2, y + 2000]])"
                "  await call('gui_mouse', {kind, x, y: at, mods: 0, clicks: kind ? 0 : 1,"
                "    delta: 0});"
                "draw(await frame(true));"
                "await call('gui_mouse', {kind: 0, x, y, mods: 0, clicks: 1, delta: 0});"
                "const drawn = []; const empty = []; const sizes = []; let changed = 0;"
                "const mice = []; const frames = [];"
                "const started = performance.now();"
                "for (let i = 0; i < 90; i++) {"
                "  const m = performance.now();"
                "  await call('gui_mouse', {kind: 1, x, y: y - (i % 60) * 2, mods: 0,"
                "    clicks: 0, delta: 0});"
                "  const f = performance.now();"
                "  mice.push(f - m);"
                "  const bytes = await frame(false);"
                "  const t = performance.now();"
                "  frames.push(t - f);"
                "  if (bytes.byteLength > 0) {"
                "    draw(bytes);"
                "    changed += 1; drawn.push(performance.now() - t);"
                "    sizes.push(bytes.byteLength / 1024);"
                "  } else empty.push(performance.now() - t);"
                "}"
                "const seconds = (performance.now() - started) / 1000;"
                "await call('gui_mouse', {kind: 2, x, y, mods: 0, clicks: 0, delta: 0});"
                "const at = (l, p) => l.sort((a, b) => a - b)[Math.floor(l.length * p)] ?? 0;"
                "return {fps: changed / seconds, changed, p50: at(drawn, 0.5),"
                "        p95: at(drawn, 0.95), empty: at(empty, 0.95), kb: at(sizes, 0.5),"
                "        mouse: at(mice, 0.5), frame: at(frames, 0.5)};"),
            nullptr, false);
        if (!figures.is_object()) return state.SkipWithError("the page gave no figures");
        state.counters["changed_per_s"] = figures.value("fps", 0.0);
        state.counters["changed"] = figures.value("changed", 0);
        state.counters["page_p50_ms"] = figures.value("p50", 0.0);
        state.counters["page_p95_ms"] = figures.value("p95", 0.0);
        state.counters["empty_p95_ms"] = figures.value("empty", 0.0);
        state.counters["answer_kb"] = figures.value("kb", 0.0);
        state.counters["mouse_p50_ms"] = figures.value("mouse", 0.0);
        state.counters["frame_p50_ms"] = figures.value("frame", 0.0);
    }
}
BENCHMARK(BM_TryDragThroughWindow)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
