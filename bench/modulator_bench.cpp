// Time per frame of the modulator: an LFO (one value per run), a synced step
// sequence with glide, and the envelope follower (the only per-sample work).
#include <benchmark/benchmark.h>

#include "bench/module_bench.h"
#include "engine/modules/types.h"

namespace orvane::bench {
namespace {

const ModuleType& modulator() {
    static const ModuleType t = modules::modulatorType();
    return t;
}

void BM_ModulatorSineLfo(benchmark::State& state) { runModule(state, modulator(), {}); }

void BM_ModulatorSmoothRandomLfo(benchmark::State& state) {
    runModule(state, modulator(), {{"shape", 6.0f}, {"rate", 40.0f}});
}

void BM_ModulatorSyncedStepsWithGlide(benchmark::State& state) {
    runModule(
        state, modulator(),
        {{"kind", 2.0f}, {"sync", 1.0f}, {"division", 4.0f}, {"steps", 16.0f}, {"glide", 0.5f}});
}

void BM_ModulatorFollower(benchmark::State& state) {
    runModule(state, modulator(), {{"kind", 1.0f}, {"attack", 1.0f}, {"release", 50.0f}});
}

BENCHMARK(BM_ModulatorSineLfo);
BENCHMARK(BM_ModulatorSmoothRandomLfo);
BENCHMARK(BM_ModulatorSyncedStepsWithGlide);
BENCHMARK(BM_ModulatorFollower);

}  // namespace
}  // namespace orvane::bench
