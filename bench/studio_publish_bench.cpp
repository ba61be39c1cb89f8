// The Mac export's patch decoding: a signed executable rebuilt from a 50 MiB
// shell and its zstd patch, beside `zstd -d --patch-from` on the same files;
// and the memory that assembling a package with a 1 GiB sample adds, alone and with three shells
// rebuilt from patches against bases of tens of MiB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bench/peak_rss.h"
#include "bench/scratch_folder.h"
#include "studio/src/account/testing/base64.h"
#include "studio/src/publish/assemble/assemble.h"
#include "studio/src/publish/assemble/patch.h"
#include "studio/src/publish/assemble/verifier.h"
#include "studio/src/publish/file_hash.h"

namespace {

// `size` bytes from a generator seeded with `seed`.
std::string seeded(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xff);
    return bytes;
}

struct PatchFiles {
    orvane::bench::ScratchFolder folder;
    std::string base;
    std::string patch;
    std::size_t size = 0;

    std::string file(const char* name) const { return folder.path + "/" + name; }

    PatchFiles() {
        base = seeded(std::size_t{50} << 20, 7);
        std::string target = base;
        for (std::size_t i = 4096; i < target.size(); i += 65536)
            target[i] = static_cast<char>(~target[i]);
        target += base.substr(0, 8192);
        size = target.size();
        std::ofstream(file("base"), std::ios::binary) << base;
        std::ofstream(file("target"), std::ios::binary) << target;
        std::system(("zstd -q -f --patch-from=" + file("base") + " " + file("target") + " -o " +
                     file("patch") + " 2>/dev/null")
                        .c_str());
        std::ifstream in(file("patch"), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        patch = bytes.str();
    }
};

const PatchFiles& files() {
    static const PatchFiles shared;
    return shared;
}

void BM_ApplyPatch(benchmark::State& state) {
    const PatchFiles& f = files();
    for (auto _ : state) {
        auto out = orvane_studio::publish::apply_patch(f.base, f.patch, f.size);
        if (!out.ok()) state.SkipWithError(out.error().c_str());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.size));
}
BENCHMARK(BM_ApplyPatch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The command-line tool on the same files, output to /dev/null.
void BM_ZstdCli(benchmark::State& state) {
    const PatchFiles& f = files();
    const std::string command = "zstd -q -d -f --long=31 --patch-from=" + f.file("base") + " " +
                                f.file("patch") + " -o /dev/null 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("zstd failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.size));
}
BENCHMARK(BM_ZstdCli)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

using orvane::bench::reset_peak_rss;
using orvane::bench::status_kib;

// A project holding one 1 GiB sample (a sparse file), hashed, and a job's result that copies it
// into a bundle.
struct LargeSampleProject {
    orvane::bench::ScratchFolder folder;
    std::filesystem::path root = folder.path;
    std::vector<orvane_studio::publish::LocalFile> files;
    nlohmann::json result;

    LargeSampleProject() {
        const std::filesystem::path project = root / "project";
        std::filesystem::create_directories(project);
        const std::filesystem::path sample = project / "big.wav";
        std::ofstream{sample};
        std::filesystem::resize_file(sample, kSample);
        auto digest = orvane_studio::publish::sha256_file(sample);
        if (!digest.ok()) return;
        files = {{"big.wav", sample, digest.value(), kSample}};
        result = {{"abi", "bench"},
                  {"bundles",
                   {{{"dir", "B.vst3"},
                     {"files",
                      {{{"path", "Contents/Resources/big.wav"},
                        {"from", "project"},
                        {"file", "big.wav"},
                        {"sha256", digest.value()},
                        {"size", kSample}}}}}}}};
    }

    static constexpr std::uint64_t kSample = std::uint64_t{1} << 30;
};

// Assembles the package once per iteration; the largest peak it added to the resident size.
long long assemble_peak(benchmark::State& state, const LargeSampleProject& project,
                        const orvane_studio::publish::ShellTable& shells) {
    orvane_studio::publish::Setup setup;
    setup.verify = orvane_studio::publish::folder_verifier();
    setup.cache_dir = [] { return std::optional<std::filesystem::path>(); };
    long long added = 0;
    for (auto _ : state) {
        reset_peak_rss();
        const long long before = status_kib("VmHWM");
        auto zip = orvane_studio::publish::assemble("B", project.files, shells, project.result,
                                                    project.root / "B.zip", setup);
        if (!zip.ok()) {
            state.SkipWithError(zip.error().c_str());
            return 0;
        }
        added = std::max(added, (status_kib("VmHWM") - before) * 1024);
    }
    return added;
}

// A package holding a 1 GiB project sample: the peak memory it adds.
void BM_AssembleLargeSample(benchmark::State& state) {
    const LargeSampleProject project;
    if (project.files.empty()) return state.SkipWithError("the sample could not be hashed");
    const long long added = assemble_peak(state, project, {});
    state.counters["peak_rss_added_MiB"] = static_cast<double>(added) / (1 << 20);
}
BENCHMARK(BM_AssembleLargeSample)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The same package with its three signed shell executables rebuilt from patches against local
// shells of 48, 24 and 24 MiB (universal binaries of that order): what it adds beyond the largest
// base, which the decoder must hold whole beside the executable it writes.
void BM_AssembleShellsAndLargeSample(benchmark::State& state) {
    LargeSampleProject project;
    if (project.files.empty()) return state.SkipWithError("the sample could not be hashed");
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    const std::size_t sizes[] = {48 * kMiB, 24 * kMiB, 24 * kMiB};
    const char* const dirs[] = {"B.vst3", "B.component", "B.clap"};
    orvane_studio::publish::ShellTable shells;
    for (unsigned i = 0; i < 3; ++i) {
        const std::filesystem::path base = project.root / ("shell-" + std::to_string(i));
        const std::filesystem::path target = project.root / ("signed-" + std::to_string(i));
        const std::filesystem::path patch = project.root / ("patch-" + std::to_string(i));
        std::string bytes = seeded(sizes[i], 20 + i);
        std::ofstream(base, std::ios::binary) << bytes;
        // The signed executable: a few bytes changed and a signature appended.
        for (std::size_t k = 100; k < bytes.size(); k += 4099)
            bytes[k] = static_cast<char>(~bytes[k]);
        bytes += seeded(64 * 1024, 40 + i);
        std::ofstream(target, std::ios::binary) << bytes;
        if (std::system(("zstd -q -f --patch-from=" + base.string() + " " + target.string() +
                         " -o " + patch.string() + " 2>/dev/null")
                            .c_str()) != 0)
            return state.SkipWithError("zstd could not make a patch");
        std::ifstream in(patch, std::ios::binary);
        std::stringstream patch_bytes;
        patch_bytes << in.rdbuf();
        auto base_digest = orvane_studio::publish::sha256_file(base);
        if (!base_digest.ok()) return state.SkipWithError(base_digest.error().c_str());
        shells[base_digest.value()] = base;
        const nlohmann::json file = {
            {"path", std::string("Contents/MacOS/B")},
            {"from", "patch"},
            {"base", base_digest.value()},
            {"data", orvane_studio::account::testing::base64(patch_bytes.str(),
                                                             sodium_base64_VARIANT_ORIGINAL)},
            {"mode", 0755},
            {"sha256", orvane_studio::publish::sha256_of(bytes)},
            {"size", bytes.size()}};
        if (i == 0)
            project.result["bundles"][0]["files"].push_back(file);
        else
            project.result["bundles"].push_back({{"dir", dirs[i]}, {"files", {file}}});
    }
    const long long added = assemble_peak(state, project, shells);
    state.counters["peak_rss_added_MiB"] = static_cast<double>(added) / kMiB;
    state.counters["beyond_largest_base_MiB"] = static_cast<double>(added - 48 * kMiB) / kMiB;
}
BENCHMARK(BM_AssembleShellsAndLargeSample)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
