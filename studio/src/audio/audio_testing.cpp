/*
 * Builds the inputs of the audio tests. The project builders assemble a graph as JSON text, `load`
 * hands that text to the live engine and then prepares it at a sample rate, and `loaded` does both
 * on a new shared state. The source builders return immutable stereo samples with predictable
 * values, and `peak` measures what a test has rendered.
 */
#include "studio/src/audio/audio_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

namespace orvane_studio::audio::testing {
namespace {

using Json = nlohmann::json;

// `params` defaults to an empty object because a default-constructed Json would be written as
// null.
Json node(const std::string& id, const std::string& type, Json params = Json::object()) {
    return {{"id", id}, {"type", type}, {"params", std::move(params)}};
}

std::string project(Json nodes, Json connections) {
    return Json{{"orvane", 0},
                {"product", {{"id", "com.example.audio"}, {"name", "Audio"}, {"vendor", "Ex"}}},
                {"graph", {{"nodes", std::move(nodes)}, {"connections", std::move(connections)}}},
                {"parameters", Json::array()}}
        .dump();
}

}  // namespace

std::string passthrough_project() {
    return project({node("in", "input"), node("out", "output")}, {"in -> out"});
}

std::string gain_project(double db) {
    return project({node("in", "input"), node("g", "gain", {{"gain", db}}), node("out", "output")},
                   {"in -> g", "g -> out"});
}

std::string sidechain_project() {
    // "in" is present but left unconnected, so only the sidechain can reach the output.
    return project({node("in", "input"), node("key", "sidechain"), node("out", "output")},
                   {"key -> out"});
}

std::string synth_project() {
    return project({node("in", "input"), node("s", "synth"), node("out", "output")}, {"s -> out"});
}

// A load error is recorded with EXPECT, which does not stop the test: the engine is still prepared
// and the caller runs on.
void load(Shared& shared, const std::string& project, float rate) {
    char* error = ov_engine_load(shared.engine, project.c_str(), nullptr);
    EXPECT_EQ(error, nullptr) << error;
    ov_string_free(error);
    ov_engine_prepare(shared.engine, rate);
}

std::shared_ptr<Shared> loaded(const std::string& project, float rate) {
    auto shared = std::make_shared<Shared>();
    load(*shared, project, rate);
    return shared;
}

std::shared_ptr<const Source> constant_source(const std::string& id, std::size_t frames, float left,
                                              float right) {
    return std::make_shared<const Source>(
        Source{id, std::vector<float>(frames, left), std::vector<float>(frames, right)});
}

// With `first` 1, the left side runs 1/1024, 2/1024, 3/1024. Dividing by a power of two is exact
// in a float, so tests can compare samples for equality.
std::shared_ptr<const Source> ramp_source(const std::string& id, std::size_t frames, float first) {
    Source source{id, {}, {}};
    for (std::size_t i = 0; i < frames; ++i) {
        const float value = (first + static_cast<float>(i)) / 1024.0f;
        source.left.push_back(value);
        source.right.push_back(-value);
    }
    return std::make_shared<const Source>(std::move(source));
}

FakeBackend::DeviceSpec device(std::optional<std::string> name, OutputConfig config,
                               std::vector<ConfigRange> ranges) {
    FakeBackend::DeviceSpec spec;
    spec.name = std::move(name);
    spec.config = config;
    spec.ranges = std::move(ranges);
    return spec;
}

// On interleaved stereo, `first` 1 and `stride` 2 read the right side alone: {0.1, -0.5, 0.2, 0.3}
// gives 0.5. `stride` must not be 0, or the loop would not advance; no samples give 0.
float peak(const std::vector<float>& samples, std::size_t first, std::size_t stride) {
    float m = 0.0f;
    for (std::size_t i = first; i < samples.size(); i += stride)
        m = std::max(m, std::fabs(samples[i]));
    return m;
}

}  // namespace orvane_studio::audio::testing
