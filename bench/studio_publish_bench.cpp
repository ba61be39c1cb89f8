// The Mac export's patch decoding: a signed executable rebuilt from a 50 MiB
// shell and its zstd patch, beside `zstd -d --patch-from` on the same files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bench/scratch_folder.h"
#include "studio/src/publish/assemble/patch.h"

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
