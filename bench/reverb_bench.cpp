// Time per frame of the reverb: the feedback delay network at 48 and 192 kHz,
// with "size" moving every run (the line lengths always gliding), and the
// convolution mode without a pack (a plain copy).
#include <benchmark/benchmark.h>

#include "bench/module_bench.h"
#include "engine/modules/types.h"

namespace orvane::bench {
namespace {

const ModuleType& reverb() {
    static const ModuleType t = modules::reverbType();
    return t;
}

void BM_ReverbNetwork(benchmark::State& state) { runModule(state, reverb(), {}); }

void BM_ReverbNetwork192k(benchmark::State& state) {
    runModule(state, reverb(), {{"mix", 1.0f}}, {}, 192000.0);
}

void BM_ReverbNetworkSizeGliding(benchmark::State& state) {
    float size = 0.25f;
    runModule(state, reverb(), {{"mix", 0.5f}}, [&](Module& m) {
        size = size >= 2.0f ? 0.25f : size + 0.01f;
        m.setParam(1, size);
    });
}

void BM_ReverbConvolutionWithoutPack(benchmark::State& state) {
    runModule(state, reverb(), {{"mode", 1.0f}});
}

BENCHMARK(BM_ReverbNetwork);
BENCHMARK(BM_ReverbNetwork192k);
BENCHMARK(BM_ReverbNetworkSizeGliding);
BENCHMARK(BM_ReverbConvolutionWithoutPack);

}  // namespace
}  // namespace orvane::bench
