// Small project texts for the tests of the studio's engine and GUI handles.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "studio/cabi/orvane_cabi.h"

namespace orvane_studio::engine::testing {

// "in -> out", or "in -> c -> out" through a compressor "c" (meter "c.gr"),
// with the parameters "drive" 0..10 (default 1) and "tone" 0..1 (default 0.5),
// the presets "Soft" (drive 2) and "Hard" (drive 8), and a GUI of one rect.
inline std::string project(bool compressor = false) {
    using Json = nlohmann::json;
    Json nodes = {{{"id", "in"}, {"type", "input"}}, {{"id", "out"}, {"type", "output"}}};
    Json connections = {"in -> out"};
    if (compressor) {
        nodes.push_back({{"id", "c"}, {"type", "compressor"}});
        connections = {"in -> c", "c -> out"};
    }
    return Json{{"orvane", 0},
                {"product", {{"id", "com.example.handles"}, {"name", "Handles"}, {"vendor", "Ex"}}},
                {"graph", {{"nodes", nodes}, {"connections", connections}}},
                {"parameters",
                 {{{"id", "drive"}, {"name", "Drive"}, {"min", 0}, {"max", 10}, {"default", 1}},
                  {{"id", "tone"}, {"name", "Tone"}, {"min", 0}, {"max", 1}, {"default", 0.5}}}},
                {"presets",
                 {{{"name", "Soft"}, {"values", {{"drive", 2}}}},
                  {{"name", "Hard"}, {"values", {{"drive", 8}}}}}},
                {"gui",
                 {{"size", {200, 100}},
                  {"layers", {{{"type", "rect"}, {"x", 10}, {"y", 10}, {"w", 30}, {"h", 20}}}}}}}
        .dump();
}

// Runs `blocks` blocks of 480 stereo frames at `level` through the engine.
inline void run(ov_engine* engine, int blocks, float level) {
    std::vector<float> in(480, level), left(480), right(480);
    const float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {left.data(), right.data()};
    for (int b = 0; b < blocks; ++b)
        ov_engine_process_sc(engine, inputs, 2, nullptr, 0, outputs, 2, 480, nullptr, 0);
}

}  // namespace orvane_studio::engine::testing
