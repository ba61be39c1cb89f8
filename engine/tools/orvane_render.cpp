// orvane-render: checks a project, or renders it offline into a WAV file.
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/project/project.h"
#include "engine/tools/offline_render.h"
#include "engine/tools/render_options.h"
#include "engine/tools/wav_writer.h"

namespace {

// The kind and latency come from the engine, so it must have loaded the project before this is
// called; the counts come from the project itself.
void printSummary(const orvane::Project& p, const orvane::Engine& engine) {
    std::printf("product: %s\n", p.product.name.c_str());
    std::printf("kind: %s\n", engine.isInstrument() ? "instrument" : "effect");
    std::printf("nodes: %zu\nconnections: %zu\ncontrols: %zu\npresets: %zu\n", p.nodes.size(),
                p.connections.size(), p.parameters.size(), p.presets.size());
    std::printf("latency: %d samples\n", engine.latency());
}

// Takes the largest absolute sample of both channels, then converts it: 0.5 gives about -6.0 dB.
// `r` must be at least as long as `l`.
float peakDb(const std::vector<float>& l, const std::vector<float>& r) {
    float peak = 0;
    for (size_t i = 0; i < l.size(); ++i)
        peak = std::fmax(peak, std::fmax(std::fabs(l[i]), std::fabs(r[i])));
    // Silence or an empty buffer gives minus infinity without taking the logarithm of 0.
    return peak > 0 ? 20.0f * std::log10(peak) : -INFINITY;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orvane::render;
    // Declared outside the first try because the second one needs it.
    Options options;
    try {
        // Skips the program name. Bad arguments get their own handler so that the usage text is
        // printed only for them.
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "%s\n%s", e.what(), usage());
        return 1;
    }
    try {
        // No output path means check only: the project is loaded into an engine that is neither
        // prepared nor run, so no audio is made. A std::exception from loading reaches the handler
        // below and ends in exit code 1.
        if (options.output.empty()) {
            orvane::Project p = orvane::Project::load(options.project);
            orvane::Engine engine;
            engine.load(p);
            printSummary(p, engine);
            return 0;
        }
        Rendered r = renderProject(options);
        writeFloatWav(options.output, r.left, r.right, static_cast<int>(r.rate));
        // Reached only when the writer has returned without throwing.
        std::printf("wrote %s: %zu frames at %g Hz, peak %.1f dBFS\n", options.output.c_str(),
                    r.left.size(), r.rate, peakDb(r.left, r.right));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
