// The local install: each template installed as a Linux CLAP (one file in
// ~/.clap), fixture shell bundles of 40 MB installed as au, vst3 and clap,
// and the status of a product with three installs.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "studio/src/export/install/install.h"

namespace {

namespace fs = std::filesystem;
using namespace orvane_studio::export_;

// A scratch HOME for the whole run.
struct Home {
    orvane::bench::ScratchFolder folder;
    Home() { ::setenv("HOME", folder.path.c_str(), 1); }
};

// The first call sets HOME, so a benchmark calls this before it installs, even when it has no use
// for the result.
Home& home() {
    static Home h;
    return h;
}

std::vector<fs::path> templates() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(ORVANE_TEMPLATES_DIR))
        if (fs::exists(entry.path() / "project.json")) found.push_back(entry.path());
    // Directory order is unspecified; sorting keeps each benchmark argument on the same template
    // from run to run.
    std::sort(found.begin(), found.end());
    return found;
}

void BM_InstallTemplateAsClap(benchmark::State& state) {
    home();
    const fs::path project = templates().at(static_cast<std::size_t>(state.range(0)));
    const fs::path shells = fs::path(ORVANE_DEVELOPMENT_RESOURCES) / "shell";
    const InstallTarget target = this_machine();
    for (auto _ : state) {
        StatusResult result = install(project, shells, {Format::clap}, false, target);
        if (!result.ok()) state.SkipWithError(result.error.c_str());
    }
    state.SetLabel(project.filename().string());
}
// Arguments 0 to 9 index the sorted list through at(), which throws when there are fewer than ten
// templates; an eleventh would not be measured.
BENCHMARK(BM_InstallTemplateAsClap)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

// Fixture shells of 40 MB each, with a marker near the end.
fs::path fixture_shells() {
    const fs::path shells = fs::path(home().folder.path) / "fixture-shells";
    // The first caller writes the bundles and later ones reuse them, so both fixture benchmarks
    // call this ahead of their loops to keep the writing out of the time.
    if (fs::exists(shells)) return shells;
    std::string bytes(40u << 20, '\0');
    // Fills the file with varied but repeatable bytes: the product is shifted first and the cast
    // keeps the low 8 bits, so i = 1 gives 158 and i = 2 gives 316, kept as 60.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 2654435761u >> 24);
    // Sixteen characters replace sixteen, so the size stays at 41,943,040 bytes.
    bytes.replace(bytes.size() - 1000, 16, "qzqzqzqzqzqzqzqz");
    for (const char* name : {"Shell.component", "Shell.vst3", "Shell.clap"}) {
        const fs::path macos = shells / name / "Contents/MacOS";
        fs::create_directories(macos);
        fs::create_directories(shells / name / "Contents/Resources");
        std::ofstream(macos / "Shell", std::ios::binary) << bytes;
    }
    return shells;
}

// Keeps the macOS install folders under the scratch HOME, so the bundle formats can be installed
// on another system.
InstallTarget mac_target() {
    InstallTarget target;
    target.install_dir = mac_install_dirs(fs::path(home().folder.path) / "mac");
    return target;
}

fs::path timbre() { return fs::path(ORVANE_TEMPLATES_DIR) / "timbre"; }

void BM_InstallFixtureBundles(benchmark::State& state) {
    const fs::path shells = fixture_shells();
    const InstallTarget target = mac_target();
    for (auto _ : state) {
        // From the second pass on, the bundles of the pass before are already in place, so the
        // mean is mostly that of installing over existing ones.
        StatusResult result =
            install(timbre(), shells, {Format::au, Format::vst3, Format::clap}, false, target);
        if (!result.ok()) state.SkipWithError(result.error.c_str());
    }
}
BENCHMARK(BM_InstallFixtureBundles)->Unit(benchmark::kMillisecond);

void BM_StatusOfThreeInstalls(benchmark::State& state) {
    const fs::path shells = fixture_shells();
    const InstallTarget target = mac_target();
    // Installed here, untimed, so that this benchmark also finds its three formats when a filter
    // leaves BM_InstallFixtureBundles out.
    install(timbre(), shells, {Format::au, Format::vst3, Format::clap}, false, target);
    for (auto _ : state) {
        StatusResult result = status(timbre(), shells, target);
        if (result.status.installed.size() != 3) state.SkipWithError("not three installs");
    }
}
BENCHMARK(BM_StatusOfThreeInstalls)->Unit(benchmark::kMillisecond);

}  // namespace
