// The GUI preview commands on the Timbre template (900 x 520) with audio on
// the scripted output: gui_frame when nothing changed, a changed frame
// (render and copy) at 900 x 520, 1200 x 800 and 2400 x 1600, whole or as a
// patch, and a knob drag through gui_mouse with DAW follow on and one
// plug-in of the product connected; and a layer drag's step on a layout of 8
// and of 500 rectangles (1200 x 800): gui_move_layer, and with it the frame
// that shows the move.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "bench/studio_core.h"

namespace {

using namespace orvane_studio;
using Json = nlohmann::json;

// A studio with Timbre open in the engine and the GUI preview, DAW follow on
// and one plug-in of Timbre connected.
struct BenchStudio : orvane::bench::StudioCore {
    int plugin = -1;
    const std::string dir = ORVANE_TEMPLATES_DIR "/timbre";
    std::string timbre;

    BenchStudio() {
        std::ifstream in(ORVANE_TEMPLATES_DIR "/timbre/project.json");
        std::stringstream text;
        text << in.rdbuf();
        timbre = text.str();
        load_engine(made.state->engine, dir, text.str());
        made.state->set_session(text.str());
        call("gui_load", {{"dir", dir}, {"json", timbre}});
        made.state->remote->follow = true;
        const std::string product = Json::parse(text.str())["product"]["id"];
        const std::vector<int> plugins = connect_plugins(product, 1);
        if (!plugins.empty()) plugin = plugins[0];
    }
};

BenchStudio& studio() {
    static BenchStudio* s = new BenchStudio;  // kept: the link threads use it to the end
    return *s;
}

void BM_GuiFrameUnchanged(benchmark::State& state) {
    BenchStudio& s = studio();
    const Json args = {{"w", 900}, {"h", 520}, {"force", false}};
    s.call("gui_frame", {{"w", 900}, {"h", 520}, {"force", true}});
    std::size_t bytes = 0;
    for (auto _ : state) bytes += s.call("gui_frame", args).bytes.size();
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GuiFrameUnchanged)->Unit(benchmark::kMicrosecond);

// A changed frame at the design size, and drawn at 1200 x 800 as the Look
// tab's stage asks for it at that size, at a device pixel ratio of 1 and 2;
// the third argument 1 asks for what changed since the frame before (a
// patch), as the stage does, 0 for the whole frame.
void BM_GuiFrameChanged(benchmark::State& state) {
    BenchStudio& s = studio();
    ov_engine* engine = s.made.state->engine.audio->shared->engine;
    const int drive = ov_engine_param_index(engine, "drive");
    const bool patches = state.range(2) != 0;
    Json args = {{"w", state.range(0)}, {"h", state.range(1)}, {"force", false}};
    if (patches) args["since"] = 0;
    std::size_t bytes = 0;
    int i = 0;
    for (auto _ : state) {
        // The drive knob turns between frames, so every frame redraws.
        ov_engine_set_param(engine, drive, (i++ % 2) ? 2.0 : 8.0);
        const Bytes answer = s.call("gui_frame", args).bytes;
        bytes = answer.size();
        if (patches && bytes >= 4)
            args["since"] = answer[0] | answer[1] << 8 | answer[2] << 16 | answer[3] << 24;
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GuiFrameChanged)
    ->Args({900, 520, 0})
    ->Args({1200, 800, 0})
    ->Args({2400, 1600, 0})
    ->Args({1200, 800, 1})
    ->Args({2400, 1600, 1})
    ->Unit(benchmark::kMillisecond);

void BM_GuiMouseDragWithFollow(benchmark::State& state) {
    BenchStudio& s = studio();
    const auto mouse = [&](int kind, float y) {
        return s.call(
            "gui_mouse",
            {{"kind", kind}, {"x", 150}, {"y", y}, {"mods", 0}, {"clicks", 1}, {"delta", 0}});
    };
    mouse(0, 260);  // down on the drive knob
    char drain[65536];
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mouse(1, 200.0f + static_cast<float>(i++ % 120)));
        state.PauseTiming();
        while (::recv(s.plugin, drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
        state.ResumeTiming();
    }
    mouse(2, 200);
}
BENCHMARK(BM_GuiMouseDragWithFollow)->Unit(benchmark::kMicrosecond);

// Timbre's project with a layout of `count` rectangles of 40 x 30 spread over
// 1200 x 800, the last one 80 x 40 on top in the middle.
std::string layers_project(const std::string& timbre, int count) {
    Json project = Json::parse(timbre);
    Json layers = Json::array();
    for (int i = 0; i < count; ++i) {
        const bool top = i == count - 1;
        layers.push_back({{"type", "rect"},
                          {"name", "Layer " + std::to_string(i)},
                          {"x", top ? 560 : (i * 37) % 1100},
                          {"y", top ? 380 : (i * 53) % 740},
                          {"w", top ? 80 : 40},
                          {"h", top ? 40 : 30},
                          {"fill", "#2a2a32"}});
    }
    project["gui"] = {{"size", {1200, 800}}, {"layers", std::move(layers)}};
    return project.dump();
}

// One step of a layer drag on the stage: the top layer moved by a pixel
// (gui_move_layer answering the outlines of every layer), and with the second
// argument 1 the frame at 1200 x 800 that shows it, as a patch.
void BM_GuiMoveLayer(benchmark::State& state) {
    BenchStudio& s = studio();
    const auto count = static_cast<int>(state.range(0));
    const bool frames = state.range(1) != 0;
    s.call("gui_load", {{"dir", s.dir}, {"json", layers_project(s.timbre, count)}});
    const std::string path = "$.gui.layers[" + std::to_string(count - 1) + "]";
    Json frame = {{"w", 1200}, {"h", 800}, {"force", false}, {"since", 0}};
    const auto draw = [&] {
        const Bytes answer = s.call("gui_frame", frame).bytes;
        if (answer.size() >= 4)
            frame["since"] = answer[0] | answer[1] << 8 | answer[2] << 16 | answer[3] << 24;
        return answer.size();
    };
    draw();
    std::size_t answered = 0;
    int i = 0;
    for (auto _ : state) {
        answered = s.call("gui_move_layer", {{"path", path}, {"x", 560 + i++ % 40}, {"y", 380}})
                       .text.size();
        if (frames) benchmark::DoNotOptimize(draw());
    }
    state.counters["answer_bytes"] = static_cast<double>(answered);
    s.call("gui_load", {{"dir", s.dir}, {"json", s.timbre}});
}
BENCHMARK(BM_GuiMoveLayer)
    ->Args({8, 0})
    ->Args({500, 0})
    ->Args({8, 1})
    ->Args({500, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
