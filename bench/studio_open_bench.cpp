// Opening a project from the library, as the page does it: "open_project"
// (read, engine load, answer), then the commands the editor sends once it
// shows the project (get_params, transport, select_loop, set_daw_follow,
// install_status, meters), for a chain of 3 blocks and one of 200 (gains and
// filters with cables skipping ahead, as the page's benches build them). Each
// command's time through invoke_handler, and the whole opening; compare the
// two sizes within one run. BM_OpenProject/1200 opens the 200-block chain with
// every fourth block a delay: the cost of the blocks' own buffers.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "bench/studio_core.h"

namespace {

using Json = nlohmann::json;

constexpr int kColumns = 20;
constexpr int kDelays200 = 1200;  // the key of the 200-block project with delays

// A chain of `count` blocks, input and output included, with cables skipping
// ahead; with `delays`, every fourth block between is a delay (8-second lines).
Json graph_of(int count, bool delays = false) {
    const int inner = count - 2;
    std::vector<std::string> ids{"in"};
    for (int i = 0; i < inner; ++i) ids.push_back("b" + std::to_string(i));
    ids.push_back("out");
    Json nodes = Json::array();
    Json positions = Json::object();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const char* type = i == 0                 ? "input"
                           : i + 1 == ids.size()  ? "output"
                           : delays && i % 4 == 0 ? "delay"
                           : i % 3                ? "gain"
                                                  : "filter";
        nodes.push_back({{"id", ids[i]}, {"type", type}});
        positions[ids[i]] = {static_cast<int>(i % kColumns) * 230,
                             static_cast<int>(i / kColumns) * 120};
    }
    Json connections = Json::array();
    for (std::size_t i = 1; i < ids.size(); ++i)
        connections.push_back(ids[i - 1] + " -> " + ids[i]);
    for (int i = 0; i + 3 < inner && connections.size() < count * 1.5; ++i)
        connections.push_back("b" + std::to_string(i) + " -> b" + std::to_string(i + 3));
    return {{"graph", {{"nodes", nodes}, {"connections", connections}}},
            {"parameters", Json::array()},
            {"editor", {{"positions", positions}}}};
}

struct OpenStudio : orvane::bench::StudioCore {
    // The project folder of each block count; kDelays200 for 200 blocks with delays.
    std::map<int, std::string> dirs;

    OpenStudio() {
        for (int count : {3, 200, kDelays200}) {
            const bool delays = count == kDelays200;
            const std::string dir =
                Json::parse(call("create_project", {{"template", "blank"},
                                                    {"name", "Blocks" + std::to_string(count)},
                                                    {"vendor", "Ada"}})
                                .text)
                    .get<std::string>();
            const std::filesystem::path file = std::filesystem::path(dir) / "project.json";
            std::ifstream in(file);
            Json project = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
            project.update(graph_of(delays ? 200 : count, delays));
            std::ofstream(file, std::ios::trunc) << project.dump();
            dirs[count] = dir;
        }
    }

    // Runs the command and fails the benchmark on an error.
    void run(benchmark::State& state, const char* name, const Json& args) {
        const orvane_studio::Reply reply = call(name, args);
        if (reply.kind != orvane_studio::Reply::Kind::json)
            state.SkipWithError((std::string(name) + ": " + reply.text).c_str());
    }
};

OpenStudio& studio() {
    static OpenStudio* s = new OpenStudio;  // kept: the audio thread uses its state to the end
    return *s;
}

// The commands the editor sends once the project is shown.
void after_opening(OpenStudio& s, benchmark::State& state, const std::string& dir) {
    s.run(state, "get_params", {{"ids", Json::array()}});
    s.run(state, "transport", {{"volume", 0.8}, {"bypass", false}});
    s.run(state, "select_loop", {{"id", "mix"}});
    s.run(state, "set_daw_follow", {{"on", false}});
    s.run(state, "install_status", {{"dir", dir}});
    s.run(state, "meters", {{"names", Json::array()}});
}

// Opens the project and fails the benchmark when the engine did not load it.
void open(OpenStudio& s, benchmark::State& state, const std::string& dir) {
    const orvane_studio::Reply reply = s.call("open_project", {{"dir", dir}});
    const Json answer = Json::parse(reply.text, nullptr, false);
    if (reply.kind != orvane_studio::Reply::Kind::json || !answer.is_object() ||
        !answer["error"].is_null())
        state.SkipWithError(("open_project: " + reply.text.substr(0, 200)).c_str());
}

void BM_OpenProject(benchmark::State& state) {
    OpenStudio& s = studio();
    const std::string& dir = s.dirs.at(static_cast<int>(state.range(0)));
    for (auto _ : state) open(s, state, dir);
}
BENCHMARK(BM_OpenProject)->Arg(3)->Arg(200)->Arg(kDelays200)->Unit(benchmark::kMillisecond);

void BM_AfterOpening(benchmark::State& state) {
    OpenStudio& s = studio();
    const std::string& dir = s.dirs.at(static_cast<int>(state.range(0)));
    open(s, state, dir);
    for (auto _ : state) after_opening(s, state, dir);
}
BENCHMARK(BM_AfterOpening)->Arg(3)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_WholeOpening(benchmark::State& state) {
    OpenStudio& s = studio();
    const std::string& dir = s.dirs.at(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        open(s, state, dir);
        after_opening(s, state, dir);
    }
}
BENCHMARK(BM_WholeOpening)->Arg(3)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
