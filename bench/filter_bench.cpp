// Filter module at 48 kHz: the transparent default band, and the heavy case of
// all 8 bands, the two outer ones 48 dB/oct cuts (4 sections each), with a
// band changed before every run so that its coefficients are recomputed, and
// the same eight bands held still.
#include <benchmark/benchmark.h>

#include "bench/module_bench.h"
#include "engine/modules/types.h"

namespace {

using orvane::bench::runModule;

void BM_FilterDefault(benchmark::State& state) {
    runModule(state, orvane::modules::filterType(), {});
}
BENCHMARK(BM_FilterDefault);

const std::map<std::string, float> kEightBands = {
    {"bands", 8},   {"type", 1},     {"slope", 2},   {"freq", 40},    {"b2.type", 2},
    {"b2.gain", 3}, {"b3.gain", -4}, {"b4.gain", 2}, {"b5.gain", 5},  {"b6.type", 6},
    {"b7.type", 3}, {"b7.gain", -3}, {"b8.type", 0}, {"b8.slope", 2}, {"b8.freq", 16000},
};

void BM_FilterEightBands48DbSwept(benchmark::State& state) {
    // Band 1's frequency moves every run, as a swept cutoff does.
    float freq = 40.0f;
    runModule(state, orvane::modules::filterType(), kEightBands, [&freq](orvane::Module& m) {
        freq = freq == 40.0f ? 41.0f : 40.0f;
        m.setParam(1, freq);
    });
}
BENCHMARK(BM_FilterEightBands48DbSwept);

void BM_FilterEightBands48Db(benchmark::State& state) {
    runModule(state, orvane::modules::filterType(), kEightBands);
}
BENCHMARK(BM_FilterEightBands48Db);

}  // namespace
