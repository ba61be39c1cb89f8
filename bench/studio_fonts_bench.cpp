// The font catalogue and font files: parsing and sorting a metadata answer of
// 1,800 families (well under 50 ms), and a repeated preview of a cached
// variant, which costs one file-existence check and starts no process (the
// tool path names nothing, so a transfer would fail the benchmark).
// Run: bench_studio_fonts [--benchmark_filter=...].
#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "bench/scratch_folder.h"
#include "studio/src/fonts/family.h"
#include "studio/src/fonts/fonts.h"

namespace {

// A metadata answer like the service's: 1,800 families with 1 to 18
// variants, popularity ranks in scrambled order, and the guard line.
std::string metadata_fixture() {
    static const char* const names[] = {"100", "100i", "200", "200i", "300", "300i",
                                        "400", "400i", "500", "500i", "600", "600i",
                                        "700", "700i", "800", "800i", "900", "900i"};
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < 1800; ++i) {
        nlohmann::json fonts = nlohmann::json::object();
        for (int v = 0; v <= i % 18; ++v) fonts[names[(v * 7) % 18]] = {{"thickness", v}};
        list.push_back({{"family", "Family " + std::to_string(i)},
                        {"category", i % 3 ? "Sans Serif" : "Display"},
                        {"fonts", fonts},
                        {"subsets", {"latin", "latin-ext"}},
                        {"popularity", (i * 7919) % 1800}});
    }
    return ")]}'\n" + nlohmann::json{{"familyMetadataList", list}}.dump();
}

void BM_ParseCatalogue(benchmark::State& state) {
    const std::string body = metadata_fixture();
    for (auto _ : state) {
        auto families = orvane_studio::fonts::parse_metadata(body);
        if (!families.ok() || families.value().size() != 1800) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(families);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ParseCatalogue)->Unit(benchmark::kMillisecond);

void BM_RepeatedPreview(benchmark::State& state) {
    orvane::bench::ScratchFolder folder;
    orvane_studio::fonts::FontService service;
    service.tool = folder.path + "/no-such-tool";
    service.cache = folder.path;
    std::ofstream(folder.path + "/Open_Sans-700i.ttf") << std::string(2000, 'f');
    for (auto _ : state) {
        auto path = orvane_studio::fonts::font_file(service, "Open Sans", "700i");
        if (!path.ok()) state.SkipWithError(path.error().c_str());
        benchmark::DoNotOptimize(path);
    }
}
BENCHMARK(BM_RepeatedPreview);

}  // namespace

BENCHMARK_MAIN();
