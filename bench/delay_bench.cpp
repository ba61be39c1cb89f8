// Time per frame of the delay module with default and heavy settings (192 kHz,
// ping-pong, synced to a tempo that changes, so the read position is always gliding).
#include <benchmark/benchmark.h>

#include "bench/module_bench.h"
#include "engine/modules/types.h"

namespace orvane::bench {
namespace {

const ModuleType& delay() {
    static const ModuleType t = modules::delayType();
    return t;
}

void BM_DelayDefault(benchmark::State& state) { runModule(state, delay(), {}); }

void BM_DelayPingPongGliding192k(benchmark::State& state) {
    double tempo = 90.0;
    runModule(
        state, delay(),
        {{"mode", 1.0f}, {"sync", 1.0f}, {"division", 14.0f}, {"feedback", 0.9f}, {"mix", 0.5f}},
        [&](Module& m) {
            tempo = tempo > 180.0 ? 90.0 : tempo + 0.25;
            m.setTempo(tempo);
        },
        192000.0);
}

BENCHMARK(BM_DelayDefault);
BENCHMARK(BM_DelayPingPongGliding192k);

}  // namespace
}  // namespace orvane::bench
