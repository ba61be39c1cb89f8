// A full redraw of examples/effect at twice its design size, as the plug-in's editor draws it.
// The size alternates by two pixels so that every frame, its vector pictures included, is drawn
// whole rather than from what the previous frame kept.
#pragma once

#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "gui/gui.h"
#include "gui/tools/engine_gui_host.h"

namespace orvane::bench {

inline void effectRedraw2x(benchmark::State& state) {
    const Project project = Project::load(ORVANE_EXAMPLES_DIR "/effect");
    Engine engine;
    engine.load(project);
    gui::EngineGuiHost host(engine);
    gui::Gui gui(host);
    gui.load(project);
    const int w = static_cast<int>(gui.designWidth() * 2),
              h = static_cast<int>(gui.designHeight() * 2);
    int frame = 0;
    for (auto _ : state) {
        const int grow = (++frame % 2) * 2;
        benchmark::DoNotOptimize(gui.render(w + grow, h + grow));
    }
}

}  // namespace orvane::bench
