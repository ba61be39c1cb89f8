// A 200 MiB update package downloaded from the fake service and verified, as
// an install does it (the installer itself left out). Run:
// bench_studio_updater [--benchmark_filter=...]. Each benchmark reports the
// peak RSS growth of its runs as "rss_growth_kib".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>

#include "bench/peak_rss.h"
#include "bench/scratch_folder.h"
#include "studio/src/fake_service/fake_service_process.h"
#include "studio/src/updater/minisign.h"
#include "studio/src/updater/testing/updater_testing.h"
#include "studio/src/updater/updater.h"

namespace {

namespace updater = orvane_studio::updater;
using orvane::bench::reset_peak_rss;
using orvane::bench::status_kib;

constexpr std::size_t package_size = std::size_t{200} << 20;

// Installs nothing: the benchmark measures the download and the check.
class NoInstall final : public updater::Installer {
public:
    void install(const std::filesystem::path&, const updater::Update&) override {}
};

// The package (noise), its key and signature, and the fake service serving it.
struct Package {
    Package() {
        setenv("TMPDIR", scratch.path.c_str(), 1);
        file = std::filesystem::path(scratch.path) / "package.zip";
        std::ofstream out(file, std::ios::binary);
        std::mt19937_64 noise(200);
        std::string piece(std::size_t{1} << 20, '\0');
        for (std::size_t i = 0; i < package_size / piece.size(); ++i) {
            for (std::size_t j = 0; j < piece.size(); j += 8) {
                const std::uint64_t value = noise();
                piece.replace(j, 8, reinterpret_cast<const char*>(&value), 8);
            }
            out << piece;
        }
        out.close();
        signature = updater::testing::sign(file, key);
        fake.script("GET", "/p.zip", nlohmann::json::array(),
                    nlohmann::json{{"body_file", file.string()}});
    }

    orvane::bench::ScratchFolder scratch;
    updater::testing::KeyPair key = updater::testing::make_key(scratch.path, "key");
    std::filesystem::path file;
    std::string signature;
    orvane_studio::fake_service::FakeService fake;
};

Package& package() {
    static Package made;
    return made;
}

// Download into a private temporary file, then one streamed pass to verify.
void BM_DownloadAndVerify(benchmark::State& state) {
    Package& p = package();
    updater::Settings settings;
    settings.endpoints = {p.fake.url() + "/download/latest.json"};
    settings.public_key = p.key.public_key;
    settings.version = "1.0.0";
    settings.installer = std::make_shared<NoInstall>();
    const updater::Updater built = updater::UpdaterBuilder(settings).build();
    updater::Update update{"9.9.9", "1.0.0", {}, {}, p.fake.url() + "/p.zip", p.signature};
    reset_peak_rss();
    const long before = status_kib("VmRSS");
    for (auto _ : state) {
        std::uint64_t done = 0;
        built.download_and_install(
            update, [&](std::uint64_t length, std::optional<std::uint64_t>) { done += length; },
            [] {});
        if (done != package_size) state.SkipWithError("short download");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * package_size));
    state.counters["rss_growth_kib"] = static_cast<double>(status_kib("VmHWM") - before);
}
BENCHMARK(BM_DownloadAndVerify)->Unit(benchmark::kMillisecond)->Iterations(3);

// The check alone: the package read once in pieces, warm in the page cache.
void BM_Verify(benchmark::State& state) {
    Package& p = package();
    const auto key = updater::minisign::parse_public_key(p.key.public_key);
    const auto signature = updater::minisign::parse_signature(p.signature);
    updater::minisign::verify_file(p.file, signature, key);
    reset_peak_rss();
    const long before = status_kib("VmRSS");
    for (auto _ : state) updater::minisign::verify_file(p.file, signature, key);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * package_size));
    state.counters["rss_growth_kib"] = static_cast<double>(status_kib("VmHWM") - before);
}
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
