// Synth tables and generators: the one-time build of the built-in wavetables (target:
// well under 250 ms), and the cost per sample of a wavetable read and of the analog waves.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/modules/synth/waveforms.h"
#include "engine/modules/synth/wavetable.h"

namespace {

using orvane::modules::synth::analogWave;
using orvane::modules::synth::Wavetable;

constexpr double kRate = 48000.0;

// Reported as seconds per sample of the 32 that each iteration makes.
benchmark::Counter perSample() {
    return benchmark::Counter(
        32, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BuildBuiltInWavetables(benchmark::State& state) {
    for (auto _ : state) {
        auto tables = Wavetable::makeBuiltIn();
        benchmark::DoNotOptimize(tables.data());
    }
    state.SetLabel("8 tables x 16 frames x 10 levels");
}
BENCHMARK(BM_BuildBuiltInWavetables)->Unit(benchmark::kMillisecond);

// A 220 Hz tone sweeping the frame position, as a wavetable oscillator reads it.
void BM_WavetableRead(benchmark::State& state) {
    const Wavetable& table = *Wavetable::builtIn()[static_cast<size_t>(state.range(0))];
    const double dt = 220.0 / kRate;
    double phase = 0.0;
    float position = 0.0f;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int n = 0; n < 32; ++n) {
            sum += table.sample(phase, position, 220.0, kRate);
            phase += dt;
            if (phase >= 1.0) phase -= 1.0;
        }
        position = position >= 1.0f ? 0.0f : position + 0.001f;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["time_per_sample"] = perSample();
}
BENCHMARK(BM_WavetableRead)->Arg(0)->Arg(4);

// Analog wave 0 sine, 1 triangle, 2 saw, 3 pulse at 880 Hz, shape 0 (corrected saw).
void BM_AnalogWave(benchmark::State& state) {
    const int wave = static_cast<int>(state.range(0));
    const double dt = 880.0 / kRate;
    double phase = 0.0;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int n = 0; n < 32; ++n) {
            sum += analogWave(wave, phase, dt, 0.0f);
            phase += dt;
            if (phase >= 1.0) phase -= 1.0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["time_per_sample"] = perSample();
}
BENCHMARK(BM_AnalogWave)->DenseRange(0, 3);

}  // namespace
