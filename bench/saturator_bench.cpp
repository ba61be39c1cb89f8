// Saturator module at 48 kHz: the default (tanh, 2x oversampling) and the heavy
// case of 4x oversampling, plus the crusher at 4x.
#include <benchmark/benchmark.h>

#include "bench/module_bench.h"
#include "engine/modules/types.h"

namespace {

using orvane::bench::runModule;

void BM_SaturatorDefault2x(benchmark::State& state) {
    runModule(state, orvane::modules::saturatorType(), {});
}
BENCHMARK(BM_SaturatorDefault2x);

void BM_SaturatorTanh1x(benchmark::State& state) {
    runModule(state, orvane::modules::saturatorType(), {{"oversampling", 0}});
}
BENCHMARK(BM_SaturatorTanh1x);

void BM_SaturatorHard2x(benchmark::State& state) {
    runModule(state, orvane::modules::saturatorType(), {{"shape", 2}});
}
BENCHMARK(BM_SaturatorHard2x);

void BM_SaturatorTube4x(benchmark::State& state) {
    runModule(state, orvane::modules::saturatorType(), {{"oversampling", 2}, {"shape", 1}});
}
BENCHMARK(BM_SaturatorTube4x);

void BM_SaturatorCrush4x(benchmark::State& state) {
    runModule(state, orvane::modules::saturatorType(), {{"oversampling", 2}, {"shape", 5}});
}
BENCHMARK(BM_SaturatorCrush4x);

}  // namespace
