// The preview loops are synthesised when audio starts, before the studio's window opens:
// the time of all six loops at 48 kHz adds to the start-up time. Also each stem alone, and
// one 256-frame block of the phrase sequencer.
#include <benchmark/benchmark.h>

#include <vector>

#include "studio/src/loops/loops.h"
#include "studio/src/loops/sequencer.h"
#include "studio/src/loops/stems.h"

namespace {

constexpr float kRate = 48000.0f;

void BM_AllLoops48k(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<orvane_studio::loops::Loop> loops = orvane_studio::loops::make_all(kRate);
        orvane_studio::loops::Stereo kick = orvane_studio::loops::kick_loop(kRate);
        benchmark::DoNotOptimize(loops.data());
        benchmark::DoNotOptimize(kick.left.data());
    }
}
BENCHMARK(BM_AllLoops48k)->Unit(benchmark::kMillisecond);

template <orvane_studio::loops::Buf (*Stem)(float)>
void BM_Stem48k(benchmark::State& state) {
    for (auto _ : state) {
        orvane_studio::loops::Buf buf = Stem(kRate);
        benchmark::DoNotOptimize(buf.left.data());
    }
}
BENCHMARK(BM_Stem48k<orvane_studio::loops::drums_stem>)
    ->Name("BM_Drums48k")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stem48k<orvane_studio::loops::bass_stem>)
    ->Name("BM_Bass48k")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stem48k<orvane_studio::loops::keys_stem>)
    ->Name("BM_Keys48k")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stem48k<orvane_studio::loops::guitar_stem>)
    ->Name("BM_Guitar48k")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stem48k<orvane_studio::loops::kick_stem>)
    ->Name("BM_Kick48k")
    ->Unit(benchmark::kMillisecond);

void BM_SequencerBlock(benchmark::State& state) {
    const std::vector<orvane_studio::phrases::Phrase> phrases = orvane_studio::phrases::all();
    orvane_studio::phrases::Sequencer sequencer;
    std::vector<orvane::NoteEvent> events;
    events.reserve(256);
    for (auto _ : state) {
        sequencer.advance(phrases, true, 2, 256, 104.0, 48000.0, events);  // "arp", 64 notes
        benchmark::DoNotOptimize(events.data());
    }
}
BENCHMARK(BM_SequencerBlock);

}  // namespace
