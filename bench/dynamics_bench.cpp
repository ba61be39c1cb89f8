// Time per frame of the dynamics module ("compressor") in each mode, with default and
// heavy settings (10 ms lookahead at 192 kHz: a 1921-sample limiter window).
#include <benchmark/benchmark.h>

#include "bench/module_bench.h"
#include "engine/modules/types.h"

namespace orvane::bench {
namespace {

const ModuleType& dynamics() {
    static const ModuleType t = modules::compressorType();
    return t;
}

void BM_CompressorDefault(benchmark::State& state) { runModule(state, dynamics(), {}); }

void BM_CompressorLookahead192k(benchmark::State& state) {
    runModule(state, dynamics(), {{"lookahead", 10.0f}, {"threshold", -30.0f}}, {}, 192000.0);
}

void BM_LimiterNoLookahead(benchmark::State& state) {
    runModule(state, dynamics(), {{"mode", 1.0f}, {"threshold", -12.0f}});
}

void BM_LimiterLookahead10ms192k(benchmark::State& state) {
    runModule(state, dynamics(), {{"mode", 1.0f}, {"threshold", -12.0f}, {"lookahead", 10.0f}}, {},
              192000.0);
}

// The limiter as a mastering chain uses it: 6 dB of drive into a -1 dB ceiling,
// 5 ms of lookahead at 48 kHz.
void BM_LimiterLookahead5ms48k(benchmark::State& state) {
    runModule(state, dynamics(),
              {{"mode", 1.0f},
               {"threshold", -7.0f},
               {"ceiling", -1.0f},
               {"release", 50.0f},
               {"lookahead", 5.0f}});
}

void BM_Gate(benchmark::State& state) {
    runModule(state, dynamics(), {{"mode", 2.0f}, {"threshold", -10.0f}});
}

void BM_Expander(benchmark::State& state) {
    runModule(state, dynamics(), {{"mode", 3.0f}, {"threshold", -10.0f}});
}

void BM_TransientShaper(benchmark::State& state) {
    runModule(state, dynamics(), {{"mode", 4.0f}, {"punch", 0.8f}, {"sustain", -0.5f}});
}

// Settings moving every run, as under modulation: makeup and mix ramps.
void BM_CompressorModulated(benchmark::State& state) {
    float makeup = 0.0f;
    runModule(state, dynamics(), {{"mix", 0.7f}}, [&](Module& m) {
        makeup = makeup > 12.0f ? 0.0f : makeup + 0.5f;
        m.setParam(5, makeup);
        m.setParam(0, -18.0f - makeup);
    });
}

BENCHMARK(BM_CompressorDefault);
BENCHMARK(BM_CompressorLookahead192k);
BENCHMARK(BM_LimiterNoLookahead);
BENCHMARK(BM_LimiterLookahead10ms192k);
BENCHMARK(BM_LimiterLookahead5ms48k);
BENCHMARK(BM_Gate);
BENCHMARK(BM_Expander);
BENCHMARK(BM_TransientShaper);
BENCHMARK(BM_CompressorModulated);

}  // namespace
}  // namespace orvane::bench
