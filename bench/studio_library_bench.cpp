// The project library's costs: listing a projects folder of 200 projects of
// about 100 KB each beside what reading and parsing the same files costs at
// least (the list must stay within 1.2 times that), and creating a project
// from the Timbre template (its pictures included; under 20 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "bench/scratch_folder.h"
#include "studio/src/library/projects/project_list.h"
#include "studio/src/library/templates/create_project.h"
#include "studio/src/library/templates/template_tree.h"

namespace {

namespace fs = std::filesystem;
using namespace orvane_studio::library;

using Scratch = orvane::bench::ScratchFolder;

// A project.json of about 100 KB: the Timbre project with its GUI layers
// repeated, as a large hand-made panel makes it.
std::string large_project() {
    nlohmann::json project;
    for (const TreeEntry& folder : TEMPLATES.children)
        if (folder.name() == "timbre")
            for (const TreeEntry& file : folder.children)
                if (file.name() == "project.json") project = nlohmann::json::parse(file.bytes);
    const nlohmann::json layers = project["gui"]["layers"];
    while (project.dump(2).size() < 100'000)
        for (const nlohmann::json& layer : layers) project["gui"]["layers"].push_back(layer);
    return project.dump(2);
}

void fill_projects(const fs::path& folder) {
    const std::string text = large_project();
    for (int i = 0; i < 200; ++i) {
        const fs::path dir = folder / ("Project " + std::to_string(i));
        fs::create_directories(dir);
        std::ofstream(dir / "project.json", std::ios::binary) << text;
    }
}

void BM_ListProjects(benchmark::State& state) {
    Scratch scratch;
    fill_projects(scratch.path);
    for (auto _ : state) benchmark::DoNotOptimize(list_projects_in(fs::path(scratch.path)));
}
BENCHMARK(BM_ListProjects)->Unit(benchmark::kMillisecond);

// The floor: list the folder, read each file and parse it strictly, nothing kept.
void BM_ReadAndParseBare(benchmark::State& state) {
    Scratch scratch;
    fill_projects(scratch.path);
    for (auto _ : state) {
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(scratch.path))) {
            std::ifstream in(entry.path() / "project.json", std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            benchmark::DoNotOptimize(nlohmann::json::parse(text, nullptr, false, false));
        }
    }
}
BENCHMARK(BM_ReadAndParseBare)->Unit(benchmark::kMillisecond);

void BM_CreateTimbre(benchmark::State& state) {
    Scratch scratch;
    const IdentitySource source = IdentitySource::system();
    for (auto _ : state) {
        Result<std::string> made =
            create_project_in(fs::path(scratch.path), TEMPLATES, "timbre", "Timbre", "", source);
        state.PauseTiming();
        if (!made.ok()) state.SkipWithError(made.error().c_str());
        fs::remove_all(made.value());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateTimbre)->Unit(benchmark::kMillisecond);

}  // namespace
