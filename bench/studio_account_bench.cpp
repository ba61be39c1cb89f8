// SHA-256 of a file against OpenSSL's in-memory rate on the same machine.
// Run: bench_studio_account [--benchmark_filter=...]. The file benchmark
// reports the peak RSS growth of its runs as "rss_growth_kib".
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/peak_rss.h"
#include "bench/scratch_folder.h"
#include "studio/src/account/sha256.h"

namespace {

constexpr std::size_t file_size = std::size_t{1} << 30;

using orvane::bench::reset_peak_rss;
using orvane::bench::status_kib;

// The in-memory rate: one 64 MiB buffer digested as one piece.
void BM_Sha256InMemory(benchmark::State& state) {
    const std::vector<unsigned char> bytes(std::size_t{64} << 20, 0x5a);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Sha256InMemory)->Unit(benchmark::kMillisecond);

// A 1 GiB file, warm in the page cache after the first pass.
void BM_Sha256File(benchmark::State& state) {
    orvane::bench::ScratchFolder folder;
    const std::string path = folder.path + "/big";
    {
        std::ofstream out(path, std::ios::binary);
        const std::string piece(std::size_t{1} << 20, '\x5a');
        for (std::size_t i = 0; i < file_size / piece.size(); ++i) out << piece;
    }
    benchmark::DoNotOptimize(orvane_studio::account::sha256_file(path));  // warms the cache
    reset_peak_rss();
    const long before = status_kib("VmRSS");
    for (auto _ : state) benchmark::DoNotOptimize(orvane_studio::account::sha256_file(path));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_size));
    state.counters["rss_growth_kib"] = static_cast<double>(status_kib("VmHWM") - before);
}
BENCHMARK(BM_Sha256File)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
