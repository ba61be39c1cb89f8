// GUI renderer: tick and render of a plug-in sized layout (664 x 388 design units) of 64
// controls: 24 knobs, 16 sliders, 12 switches and 12 menus, each with its own parameter.
// An idle tick walks the tree and finds nothing to draw; a full redraw moves every parameter,
// so every control redraws, then renders at 1x or 2x. A frame at 60 Hz has 16.7 ms. The same
// parameters also run in the layout generated for a project without a "gui" section. Last, the
// bundled example effect's panel with a level meter added: one value change, or the meter moving,
// redraws only what changed, beside the whole frame drawn again. Then a value text of any
// precision.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/gui.h"

namespace {

using orvane::Json;
using orvane::ParameterSpec;
using orvane::gui::Gui;

constexpr float kWidth = 664;
constexpr float kHeight = 388;

// Parameters held in plain vectors: no recording, no engine.
class BenchHost : public orvane::gui::GuiHost {
public:
    std::vector<ParameterSpec> params;
    std::vector<double> values;

    int paramIndex(const std::string& id) override {
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].id == id) return static_cast<int>(i);
        return -1;
    }
    const ParameterSpec* paramSpec(int i) override {
        return i >= 0 && i < static_cast<int>(params.size()) ? &params[static_cast<size_t>(i)]
                                                             : nullptr;
    }
    double paramValue(int i) override { return values[static_cast<size_t>(i)]; }
    void beginEdit(int) override {}
    void performEdit(int i, double v) override { values[static_cast<size_t>(i)] = v; }
    void endEdit(int) override {}
    std::string paramText(int i, double v) override {
        return orvane::formatParameter(params[static_cast<size_t>(i)], v);
    }
    float meter = 0;  // the one meter, "out.peak"
    int meterSlot(const std::string& name) override { return name == "out.peak" ? 0 : -1; }
    float readMeter(int) override { return meter; }
    std::string presetName() override { return {}; }
    bool presetModified() override { return false; }
    void presetAction(const std::string&, float, float, float, float) override {}
    void choiceMenu(int, float, float, float, float) override {}
};

// Eight rows of eight cells: three rows of knobs, two of sliders, one and a half of switches,
// one and a half of menus.
struct Layout {
    BenchHost host;
    orvane::Project project;

    Layout() {
        Json layers = Json::array();
        const float cellW = kWidth / 8, cellH = kHeight / 8;
        for (int i = 0; i < 64; ++i) {
            const float x = static_cast<float>(i % 8) * cellW,
                        y = static_cast<float>(i / 8) * cellH;
            ParameterSpec spec;
            spec.id = spec.name = "p" + std::to_string(i);
            Json control;
            if (i < 24) {
                spec.max = 10;
                spec.unit = "dB";
                control = {{"type", "knob"}, {"x", x + 20}, {"y", y + 2},
                           {"w", 44},        {"h", 44},     {"style", {{"body", Json::object()}}}};
            } else if (i < 40) {
                control = {
                    {"type", "slider"},
                    {"x", x + 6},
                    {"y", y + 16},
                    {"w", 70},
                    {"h", 16},
                    {"thumb", {{"type", "ellipse"}, {"w", 14}, {"h", 14}, {"fill", "#ecedef"}}}};
            } else if (i < 52) {
                spec.labels = {"off", "on"};
                spec.max = 1;
                control = {{"type", "switch"}, {"x", x + 21}, {"y", y + 14}, {"w", 40}, {"h", 20}};
            } else {
                spec.labels = {"sine", "saw", "square", "noise"};
                spec.max = 3;
                control = {{"type", "menu"}, {"x", x + 4}, {"y", y + 12},
                           {"w", 74},        {"h", 24},    {"size", 12}};
            }
            control["param"] = spec.id;
            layers.push_back(control);
            host.params.push_back(spec);
            host.values.push_back(spec.min);
        }
        project.product.id = "bench";
        project.product.name = "Bench";
        project.product.vendor = "Orvane";
        project.gui = {{"size", {kWidth, kHeight}}, {"layers", layers}};
    }

    // Loads the layout into `gui` and draws its first frame at 664 x 388.
    void showIn(Gui& gui) const {
        gui.load(project);
        gui.tick(0);
        gui.render(664, 388);
    }

    // Moves every parameter to a new value: a quarter of the way on, wrapping.
    void moveAll(int step) {
        for (size_t i = 0; i < host.params.size(); ++i) {
            const ParameterSpec& p = host.params[i];
            const double at = static_cast<double>((step + static_cast<int>(i)) % 4) / 4;
            host.values[i] = p.labels.empty() ? p.min + (p.max - p.min) * (at + 0.1)
                                              : static_cast<double>(step % p.labels.size());
        }
    }
};

void BM_IdleTick(benchmark::State& state) {
    Layout layout;
    Gui gui(layout.host);
    layout.showIn(gui);
    for (auto _ : state) {
        const bool dirty = gui.tick(1.0 / 30);
        if (dirty) state.SkipWithError("an idle tick asked for a redraw");
        benchmark::DoNotOptimize(dirty);
    }
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

void BM_IdleTickAndRender(benchmark::State& state) {
    Layout layout;
    Gui gui(layout.host);
    layout.showIn(gui);
    for (auto _ : state) {
        gui.tick(1.0 / 30);
        benchmark::DoNotOptimize(gui.render(664, 388));
    }
}
BENCHMARK(BM_IdleTickAndRender)->Unit(benchmark::kMicrosecond);

// Every control changes, then one frame at the scale (1 or 2) is drawn.
void BM_FullRedraw(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    Layout layout;
    Gui gui(layout.host);
    gui.load(layout.project);
    int step = 0;
    for (auto _ : state) {
        layout.moveAll(++step);
        if (!gui.tick(1.0 / 30)) state.SkipWithError("a moved layout did not ask for a redraw");
        benchmark::DoNotOptimize(gui.render(664 * scale, 388 * scale));
    }
}
BENCHMARK(BM_FullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The layout a project without a "gui" section gets, for the same 64 parameters: an idle tick,
// and every control moved and drawn at its own design size times the scale.
void BM_DefaultLayout(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    Layout layout;
    layout.project.parameters = layout.host.params;  // the generated layout reads them here
    layout.project.gui = nullptr;
    Gui gui(layout.host);
    gui.load(layout.project);
    gui.tick(0);
    const int w = static_cast<int>(gui.designWidth()) * std::max(scale, 1);
    const int h = static_cast<int>(gui.designHeight()) * std::max(scale, 1);
    gui.render(w, h);
    int step = 0;
    for (auto _ : state) {
        if (scale == 0) {
            if (gui.tick(1.0 / 30)) state.SkipWithError("an idle tick asked for a redraw");
            continue;
        }
        layout.moveAll(++step);
        if (!gui.tick(1.0 / 30)) state.SkipWithError("a moved layout did not ask for a redraw");
        benchmark::DoNotOptimize(gui.render(w, h));
    }
    state.counters["width"] = gui.designWidth();
    state.counters["height"] = gui.designHeight();
}
// 0: idle tick only; 1 and 2: a full redraw at 1x and 2x.
BENCHMARK(BM_DefaultLayout)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The example effect's panel (600 x 320), with a level meter beside its header's preset bar.
struct ExamplePanel {
    BenchHost host;
    orvane::Project project = orvane::Project::load(ORVANE_EXAMPLES_DIR "/effect");

    ExamplePanel() {
        host.params = project.parameters;
        for (const ParameterSpec& p : project.parameters) host.values.push_back(p.defaultValue);
        project.gui["layers"].push_back({{"type", "meter"},
                                         {"source", "out.peak"},
                                         {"x", 588},
                                         {"y", 10},
                                         {"w", 6},
                                         {"h", 50}});
    }
};

// 0: the first parameter moves; 1: the meter moves; each drawn at 1x or 2x. With the third
// argument 1, the whole frame is drawn again each time (the target is set anew).
void BM_ExamplePanel(benchmark::State& state) {
    const bool meter = state.range(0) == 1;
    const int scale = static_cast<int>(state.range(1));
    const bool whole = state.range(2) == 1;
    ExamplePanel panel;
    Gui gui(panel.host);
    gui.load(panel.project);
    gui.tick(0);
    const int w = 600 * scale, h = 320 * scale;
    gui.render(w, h);
    const orvane::ParameterSpec& first = panel.host.params.front();
    int step = 0;
    for (auto _ : state) {
        ++step;
        if (meter)
            panel.host.meter = step % 2 ? 0.5f : 0.05f;
        else
            panel.host.values[0] = first.min + (first.max - first.min) * (step % 2 ? 0.25 : 0.75);
        if (whole) gui.setRgbaOutput(false);
        if (!gui.tick(1.0 / 60)) state.SkipWithError("a change did not ask for a redraw");
        benchmark::DoNotOptimize(gui.render(w, h));
    }
}
BENCHMARK(BM_ExamplePanel)
    ->ArgNames({"meter", "scale", "whole"})
    ->ArgsProduct({{0, 1}, {1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A text at the layout's limit (4096 bytes on one line) in a 64-unit box near the top left:
// the load and its first frame, most of the line lying beyond the window.
void BM_TextAtTheLimit(benchmark::State& state) {
    BenchHost host;
    orvane::Project project;
    project.gui = {{"size", {400, 300}},
                   {"layers",
                    {{{"type", "text"},
                      {"text", std::string(4096, 'W')},
                      {"x", 10},
                      {"y", 10},
                      {"w", 64},
                      {"h", 64},
                      {"align", "left"}}}}};
    for (auto _ : state) {
        Gui gui(host);
        gui.load(project);
        gui.tick(0);
        benchmark::DoNotOptimize(gui.render(400, 300));
    }
}
BENCHMARK(BM_TextAtTheLimit)->Unit(benchmark::kMillisecond);

// A label showing a parameter's value both ways ("{value}" and its parameter text) while the
// value changes every frame, for a parameter with 2, 17, 100 million and 2^31 - 1 decimals: the
// texts hold at most 31 and 63 characters, and a frame costs the same whatever the count.
void BM_ValueTextPrecision(benchmark::State& state) {
    BenchHost host;
    ParameterSpec spec;
    spec.id = spec.name = "p";
    spec.decimals = static_cast<int>(state.range(0));
    host.params = {spec};
    host.values = {0.1};
    orvane::Project project;
    project.gui = {{"size", {400, 60}},
                   {"layers", Json::array({Json{{"type", "label"},
                                                {"param", "p"},
                                                {"format", "{value} {text}"},
                                                {"w", 400},
                                                {"h", 60},
                                                {"size", 10}}})}};
    Gui gui(host);
    gui.load(project);
    gui.tick(0);
    gui.render(400, 60);
    int step = 0;
    for (auto _ : state) {
        host.values[0] = ++step % 2 ? 0.7 : 0.1;
        if (!gui.tick(1.0 / 60)) state.SkipWithError("a new value did not ask for a redraw");
        benchmark::DoNotOptimize(gui.render(400, 60));
    }
}
BENCHMARK(BM_ValueTextPrecision)
    ->ArgName("decimals")
    ->Arg(2)
    ->Arg(17)
    ->Arg(100000000)
    ->Arg(2147483647)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
