// The Windows export of the Timbre and sampler templates with the cross-built
// CLAP shell (a VST3 fixture bundle carries a copy of it as its library): the
// whole export, and apart from it the staging copy, the CLAP with its payload
// and the zip. Needs the cross build's studio-shell-win (ORVANE_SHELL_WIN_DIR).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/scratch_folder.h"
#include "studio/src/export/install/copy_dir.h"
#include "studio/src/export/windows/payload.h"
#include "studio/src/export/windows/stage_packs.h"
#include "studio/src/export/windows/zip.h"

namespace {

namespace fs = std::filesystem;
using namespace orvane_studio::export_;

// Members are built in this order: folder makes the path, root copies it and shells extends root,
// so none may move above the one it reads.
struct Scratch {
    orvane::bench::ScratchFolder folder;
    fs::path root{folder.path};
    fs::path shells = root / "shell-win";
    Scratch() {
        ::setenv("HOME", folder.path.c_str(), 1);
        ::setenv("TMPDIR", folder.path.c_str(), 1);
        const fs::path built(ORVANE_SHELL_WIN_DIR);
        // The folders come first because copy_file makes none; this call also creates shell-win
        // itself, which the CLAP and abi.txt copies need.
        fs::create_directories(shells / "OrvaneShell-vst3.vst3/Contents/x86_64-win");
        fs::copy_file(built / "OrvaneShell-clap.clap", shells / "OrvaneShell-clap.clap");
        fs::copy_file(built / "OrvaneShell-clap.clap",
                      shells / "OrvaneShell-vst3.vst3/Contents/x86_64-win/OrvaneShell-vst3.vst3");
        fs::copy_file(built / "abi.txt", shells / "abi.txt");
    }
};

// Built at the first call and kept for the rest of the run, so the shells are copied once, outside
// the timed loops, and HOME and TMPDIR are set before a benchmark does its work.
Scratch& scratch() {
    static Scratch s;
    return s;
}

// Indexed by the benchmark argument: 0 is timbre, 1 is sampler. The DenseRange(0, 1) of each
// registration must match this list.
const char* const kTemplates[] = {"timbre", "sampler"};

fs::path project(const benchmark::State& state) {
    return fs::path(ORVANE_TEMPLATES_DIR) / kTemplates[state.range(0)];
}

void BM_ExportWindows(benchmark::State& state) {
    Scratch& s = scratch();
    const fs::path zip = s.root / "out.zip";
    for (auto _ : state) {
        // The ABI tag and the staged packs are arguments evaluated on each pass, so their cost is
        // part of the measured export.
        const auto result = export_windows(project(state), s.shells, zip,
                                           stage_windows_packs(windows_abi_tag(s.shells), {}));
        if (!result.ok()) state.SkipWithError(result.error().c_str());
    }
    state.SetLabel(kTemplates[state.range(0)]);
}
BENCHMARK(BM_ExportWindows)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_StagingCopy(benchmark::State& state) {
    Scratch& s = scratch();
    const fs::path staging = s.root / "staging";
    for (auto _ : state) {
        // remove_all accepts a missing folder on the first pass; from the second on, deleting the
        // previous copy counts in the time.
        fs::remove_all(staging);
        if (auto failure = copy_dir(project(state), staging, project_copy_skips))
            state.SkipWithError(failure->c_str());
    }
    state.SetLabel(kTemplates[state.range(0)]);
}
BENCHMARK(BM_StagingCopy)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_ClapWithPayload(benchmark::State& state) {
    Scratch& s = scratch();
    const fs::path clap = s.root / "Plugin.clap";
    for (auto _ : state) {
        // append_payload works on the file in place, so each pass puts the bare shell back first.
        // Without overwrite_existing the second pass would throw.
        fs::copy_file(s.shells / "OrvaneShell-clap.clap", clap,
                      fs::copy_options::overwrite_existing);
        if (auto failure = append_payload(clap, project(state)))
            state.SkipWithError(failure->c_str());
    }
    state.SetLabel(kTemplates[state.range(0)]);
}
BENCHMARK(BM_ClapWithPayload)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_Zip(benchmark::State& state) {
    Scratch& s = scratch();
    const fs::path package = s.root / "package" / "Plugin (Windows)";
    // The library may call this function several times per template, and sampler follows timbre in
    // the same folder: leftovers would mix the two projects and make the plain copy_file below
    // throw.
    fs::remove_all(package.parent_path());
    copy_dir(s.shells / "OrvaneShell-vst3.vst3", package / "Plugin.vst3", nullptr);
    copy_dir(project(state), package / "Plugin.vst3/Contents/Resources", project_copy_skips);
    fs::copy_file(s.shells / "OrvaneShell-clap.clap", package / "Plugin.clap");
    append_payload(package / "Plugin.clap", project(state));
    for (auto _ : state)
        if (auto failure = zip_dir(package, s.root / "out.zip"))
            state.SkipWithError(failure->c_str());
    state.SetLabel(kTemplates[state.range(0)]);
}
BENCHMARK(BM_Zip)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
