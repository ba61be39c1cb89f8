// Time per frame of the gain, mix and width modules at 48 kHz.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/module_bench.h"
#include "engine/modules/types.h"

namespace orvane::bench {
namespace {

const ModuleType& gain() {
    static const ModuleType t = modules::gainType();
    return t;
}
const ModuleType& mix() {
    static const ModuleType t = modules::mixType();
    return t;
}
const ModuleType& width() {
    static const ModuleType t = modules::widthType();
    return t;
}

void BM_GainSteady(benchmark::State& state) { runModule(state, gain(), {{"gain", -6.0f}}); }

// A new level every run: every run ramps.
void BM_GainRamping(benchmark::State& state) {
    // Lowered before use, so the first run gets -1. After -31 it returns to 0, and no two runs in
    // a row share a level.
    float level = 0.0f;
    runModule(state, gain(), {}, [&](Module& m) {
        level = level < -30.0f ? 0.0f : level - 1.0f;
        // setParam takes a position in the type's params, not a name, so the level has to stay
        // first there.
        m.setParam(0, level);
    });
}

// Both inputs connected, as in a graph: dry = port 0, wet = port 1.
void runMix(benchmark::State& state, const std::map<std::string, float>& settings, bool moveMix) {
    constexpr int kRun = 32;
    std::unique_ptr<Module> m = mix().create();
    // Sets every parameter once: the value listed under its name, or else the type's default.
    for (size_t i = 0; i < mix().params.size(); ++i) {
        const auto found = settings.find(mix().params[i].name);
        m->setParam(static_cast<int>(i),
                    found != settings.end() ? found->second : mix().params[i].defaultValue);
    }
    m->prepare(48000.0, kRun);
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> in[4];
    // Channels 0 and 1 are the dry pair, 2 and 3 the wet pair, with one second of separate noise
    // in each.
    for (auto& channel : in) {
        channel.resize(48000);
        for (float& v : channel) v = noise(rng);
    }
    std::vector<float> outL(kRun), outR(kRun);
    float* out[2] = {outL.data(), outR.data()};
    size_t position = 0;
    float amount = 0.0f;
    for (auto _ : state) {
        if (moveMix) {
            // Steps by 0.01 and wraps past 0.99, so parameter 0 differs from the previous run each
            // time.
            amount = amount > 0.99f ? 0.0f : amount + 0.01f;
            m->setParam(0, amount);
        }
        const float* dry[2] = {in[0].data() + position, in[1].data() + position};
        const float* wet[2] = {in[2].data() + position, in[3].data() + position};
        // The ports hold pointers to the dry and wet arrays, which must therefore live until
        // process returns.
        PortInputs ports;
        ports.ports[0] = dry;
        ports.ports[1] = wet;
        ports.connected[0] = ports.connected[1] = true;
        m->process(ports, out, kRun);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
        position += kRun;
        // Wraps before a run could read past the noise. 48000 / 32 is exactly 1500 runs, so the
        // last starts at 47968 and no sample is skipped.
        if (position + kRun > in[0].size()) position = 0;
    }
    // A rate inverted is elapsed time divided by frames: 1000 iterations are 32,000 frames, and if
    // they took 64 µs the counter would show 2 ns.
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kRun,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MixLinear(benchmark::State& state) { runMix(state, {}, false); }
void BM_MixEqualPowerMoving(benchmark::State& state) {
    // The law and wet gain are set once before the loop; only parameter 0 moves while timing,
    // replacing its starting value from the first run on.
    runMix(state, {{"law", 1.0f}, {"wetGain", -3.0f}}, true);
}

void BM_WidthDefault(benchmark::State& state) { runModule(state, width(), {}); }
void BM_WidthWideAutoGain(benchmark::State& state) { runModule(state, width(), {{"width", 2.0f}}); }
void BM_WidthNoCrossoverNoAutoGain(benchmark::State& state) {
    runModule(state, width(), {{"width", 0.5f}, {"bassMono", 0.0f}, {"autoGain", 0.0f}});
}

BENCHMARK(BM_GainSteady);
BENCHMARK(BM_GainRamping);
BENCHMARK(BM_MixLinear);
BENCHMARK(BM_MixEqualPowerMoving);
BENCHMARK(BM_WidthDefault);
BENCHMARK(BM_WidthWideAutoGain);
BENCHMARK(BM_WidthNoCrossoverNoAutoGain);

}  // namespace
}  // namespace orvane::bench
