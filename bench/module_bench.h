// Shared loop of the module benchmarks: one module made from its type, every
// setting at its default unless overridden by name, prepared at `sampleRate` with
// runs of 32 frames, then fed stereo noise in runs of 32, `beforeRun` called
// before each run (setting changes). Reports the time per frame ("per_frame").
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/module.h"

namespace orvane::bench {

inline void runModule(benchmark::State& state, const ModuleType& type,
                      const std::map<std::string, float>& overrides,
                      const std::function<void(Module&)>& beforeRun = {},
                      double sampleRate = 48000.0) {
    constexpr int kRun = 32;
    std::unique_ptr<Module> module = type.create();
    for (size_t i = 0; i < type.params.size(); ++i) {
        const auto found = overrides.find(type.params[i].name);
        module->setParam(static_cast<int>(i),
                         found != overrides.end() ? found->second : type.params[i].defaultValue);
    }
    module->prepare(sampleRate, kRun);

    // A second of noise, so the input is not a cache-hot repeat of one run.
    const size_t frames = static_cast<size_t>(sampleRate);
    std::vector<float> left(frames), right(frames), outLeft(kRun), outRight(kRun);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (size_t i = 0; i < frames; ++i) left[i] = noise(rng), right[i] = noise(rng);

    size_t position = 0;
    float* out[2] = {outLeft.data(), outRight.data()};
    for (auto _ : state) {
        if (beforeRun) beforeRun(*module);
        const float* in[2] = {left.data() + position, right.data() + position};
        PortInputs ports;
        ports.ports[0] = in;
        ports.connected[0] = true;
        module->process(ports, out, kRun);
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
        position += kRun;
        if (position + kRun > frames) position = 0;
    }
    // Inverted rate: seconds per frame, shown with an SI prefix ("7.0ns").
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kRun,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace orvane::bench
