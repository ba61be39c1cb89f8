// The Mac export's patch decoding: a signed executable rebuilt from a 50 MiB
// shell and its zstd patch, beside `zstd -d --patch-from` on the same files;
// and the memory that assembling a package with a 1 GiB sample adds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bench/scratch_folder.h"
#include "studio/src/publish/assemble/assemble.h"
#include "studio/src/publish/assemble/patch.h"
#include "studio/src/publish/assemble/verifier.h"
#include "studio/src/publish/file_hash.h"

namespace {

struct PatchFiles {
    orvane::bench::ScratchFolder folder;
    std::string base;
    std::string patch;
    std::size_t size = 0;

    std::string file(const char* name) const { return folder.path + "/" + name; }

    PatchFiles() {
        std::mt19937 random(7);
        base.resize(std::size_t{50} << 20);
        for (char& c : base) c = static_cast<char>(random() & 0xff);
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

// The resident-set peak since the last reset, in bytes.
long long peak_rss() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
    return 0;
}

void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A package holding a 1 GiB project sample: the peak memory it adds.
void BM_AssembleLargeSample(benchmark::State& state) {
    orvane::bench::ScratchFolder folder;
    const std::filesystem::path project = std::filesystem::path(folder.path) / "project";
    std::filesystem::create_directories(project);
    const std::filesystem::path sample = project / "big.wav";
    std::ofstream{sample};
    std::filesystem::resize_file(sample, std::uint64_t{1} << 30);
    auto digest = orvane_studio::publish::sha256_file(sample);
    if (!digest.ok()) return state.SkipWithError(digest.error().c_str());
    const std::vector<orvane_studio::publish::LocalFile> files{
        {"big.wav", sample, digest.value(), std::uint64_t{1} << 30}};
    const nlohmann::json result{{"abi", "bench"},
                                {"bundles",
                                 {{{"dir", "B.vst3"},
                                   {"files",
                                    {{{"path", "Contents/Resources/big.wav"},
                                      {"from", "project"},
                                      {"file", "big.wav"},
                                      {"sha256", digest.value()},
                                      {"size", std::uint64_t{1} << 30}}}}}}}};
    orvane_studio::publish::Setup setup;
    setup.verify = orvane_studio::publish::folder_verifier();
    setup.cache_dir = [] { return std::optional<std::filesystem::path>(); };
    long long added = 0;
    for (auto _ : state) {
        reset_peak_rss();
        const long long before = peak_rss();
        auto zip = orvane_studio::publish::assemble(
            "B", files, {}, result, std::filesystem::path(folder.path) / "B.zip", setup);
        if (!zip.ok()) return state.SkipWithError(zip.error().c_str());
        added = std::max(added, peak_rss() - before);
    }
    state.counters["peak_rss_added_MiB"] = static_cast<double>(added) / (1 << 20);
}
BENCHMARK(BM_AssembleLargeSample)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
