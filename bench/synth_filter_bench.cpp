// Synth voice filters: the cost per frame of one voice (both channels) through each
// filter kind, with the cutoff moving every frame as modulation moves it, and of two
// filters in series and in parallel.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/modules/synth/noise.h"
#include "engine/modules/synth/oscillators.h"
#include "engine/modules/synth/synth_module.h"
#include "engine/modules/synth/voice_filter.h"

namespace {

using orvane::modules::Noise;
using orvane::modules::synth::FilterBlock;
using orvane::modules::synth::FilterKind;
using orvane::modules::synth::Oscillators;
using orvane::modules::synth::Shared;
using orvane::modules::synth::SynthModule;
using orvane::modules::synth::VoiceContext;
using orvane::modules::synth::VoiceFilter;

constexpr double kRate = 48000.0;
constexpr int kBlock = 32;

// Reported as seconds per frame of the 32 that each iteration filters.
benchmark::Counter perFrame() {
    return benchmark::Counter(
        kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One voice's values for a block: the cutoffs sweep from their `from` to their `to`
// values across the block, full resonance, some drive, key tracking and envelope.
struct Voice {
    explicit Voice(float layout, FilterKind first, FilterKind second, float routing) {
        const auto& built = SynthModule<Oscillators>::built();
        const Shared& shared = built.shared;
        for (int i = 0; i < built.plainCount; ++i)
            from.push_back(built.params[static_cast<size_t>(i)].defaultValue);
        from[shared.layoutFilters] = layout;
        from[shared.routing] = routing;
        from[shared.filters[0].type] = static_cast<float>(first);
        from[shared.filters[1].type] = static_cast<float>(second);
        for (const auto& f : shared.filters) {
            from[f.resonance] = 0.9f;
            from[f.drive] = 0.3f;
        }
        to = from;
        from[shared.filters[0].cutoff] = 400.0f;
        to[shared.filters[0].cutoff] = 3000.0f;
        block = FilterBlock::decode(shared, from.data(), kRate);
        filter.prepare();
        ctx.from = from.data();
        ctx.to = to.data();
    }

    void run(benchmark::State& state) {
        Noise noise;
        for (auto _ : state) {
            float sum = 0.0f;
            for (int n = 0; n < kBlock; ++n) {
                ctx.frac = static_cast<float>(n + 1) / kBlock;
                float left = noise.signedDraw(), right = noise.signedDraw();
                filter.process(block, ctx, 64.0, 0.4f, left, right);
                sum += left + right;
            }
            benchmark::DoNotOptimize(sum);
        }
        state.counters["time_per_frame"] = perFrame();
    }

    std::vector<float> from, to;
    FilterBlock block;
    VoiceFilter filter;
    VoiceContext ctx;
};

const char* const kKindNames[] = {"off",        "lowpass12",  "lowpass24", "ladder",
                                  "highpass12", "highpass24", "bandpass",  "notch",
                                  "peak",       "comb",       "formant"};

// One filter of each kind ("off" shows the cost of the call alone).
void BM_VoiceFilterKind(benchmark::State& state) {
    const auto kind = static_cast<FilterKind>(state.range(0));
    Voice voice(1.0f, kind, FilterKind::kOff, 0.0f);
    state.SetLabel(kKindNames[state.range(0)]);
    voice.run(state);
}
BENCHMARK(BM_VoiceFilterKind)->DenseRange(0, 10);

// Two filters, lowpass24 then highpass12, in series (0) and in parallel (1).
void BM_VoiceFilterTwo(benchmark::State& state) {
    Voice voice(2.0f, FilterKind::kLowpass24, FilterKind::kHighpass12,
                static_cast<float>(state.range(0)));
    state.SetLabel(state.range(0) != 0 ? "parallel" : "serial");
    voice.run(state);
}
BENCHMARK(BM_VoiceFilterTwo)->Arg(0)->Arg(1);

}  // namespace
