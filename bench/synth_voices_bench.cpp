// Synth voices at 48 kHz, notes held through their sustain: the default patch with 1, 8
// and 32 notes, and a heavy patch (six oscillators, two each analog, wavetable and FM,
// each with 8 unison copies, through both filters) with 8 and 32, and the default patch
// with LFO 1 sweeping filter 1's cutoff (coefficients that move every frame) with 8 and
// 32. "voices" is set to 32
// so that every held note sounds. Reports the time per frame ("per_frame") and the share
// of one core that real-time playback at 48 kHz takes ("core_percent", wall time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/module.h"
#include "engine/modules/types.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kRun = 32;

void runSynth(benchmark::State& state, std::map<std::string, float> overrides) {
    overrides["voices"] = 9;  // "32"
    const orvane::ModuleType type = orvane::modules::synthType();
    std::unique_ptr<orvane::Module> synth = type.create();
    for (size_t i = 0; i < type.params.size(); ++i) {
        const auto found = overrides.find(type.params[i].name);
        synth->setParam(static_cast<int>(i),
                        found != overrides.end() ? found->second : type.params[i].defaultValue);
    }
    synth->prepare(kRate, kRun);

    const int notes = static_cast<int>(state.range(0));
    for (int k = 0; k < notes; ++k) synth->noteOn(36 + k * 2, 0.8f, 0);
    std::vector<float> left(kRun), right(kRun);
    float* out[2] = {left.data(), right.data()};
    orvane::PortInputs in;
    for (int n = 0; n < 100; ++n) synth->process(in, out, kRun);  // past the attacks

    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        synth->process(in, out, kRun);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - begin;
    const double frames = static_cast<double>(state.iterations()) * kRun;
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of processing per second of audio, in percent.
    state.counters["core_percent"] = 100.0 * spent.count() / (frames / kRate);
    state.SetLabel(std::to_string(notes) + " voices");
}

void BM_SynthDefaultPatch(benchmark::State& state) { runSynth(state, {}); }
BENCHMARK(BM_SynthDefaultPatch)->Arg(1)->Arg(8)->Arg(32);

void BM_SynthHeavyPatch(benchmark::State& state) {
    std::map<std::string, float> heavy = {{"layout.oscillators", 5}, {"layout.filters", 2}};
    const int kinds[6] = {0, 0, 1, 1, 2, 2};  // analog, wavetable, fm
    for (int n = 1; n <= 6; ++n) {
        const std::string osc = "osc" + std::to_string(n) + ".";
        heavy[osc + "type"] = static_cast<float>(kinds[n - 1]);
        heavy[osc + "unison"] = 7;  // "8"
        heavy[osc + "level"] = 0.3f;
    }
    runSynth(state, heavy);
}
BENCHMARK(BM_SynthHeavyPatch)->Arg(8)->Arg(32);

void BM_SynthSweptFilter(benchmark::State& state) {
    // Matrix slot 1: LFO 1 (source 1) to "filter1.cutoff", found among the destinations
    // (the settings without choices, after "off").
    const orvane::ModuleType type = orvane::modules::synthType();
    float destination = 0.0f;
    for (const orvane::ParamDesc& p : type.params) {
        if (!p.choices.empty()) continue;
        destination += 1.0f;
        if (p.name == "filter1.cutoff") break;
    }
    runSynth(state, {{"mod1.source", 1}, {"mod1.dest", destination}, {"mod1.amount", 0.5f}});
}
BENCHMARK(BM_SynthSweptFilter)->Arg(8)->Arg(32);

}  // namespace
