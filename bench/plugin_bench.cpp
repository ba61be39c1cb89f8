// The shell's process against the engine alone, on the effect example and
// the same 256-frame blocks: with no events (the shell's fixed cost per
// block), and with 8 and 64 parameter events per block, where the engine
// alone is given the same runs and values (its own work), so that the
// difference divided by the event count is the shell's cost per event.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "plugin/clap/param_ids.h"
#include "plugin/object/plugin.h"

namespace {

using namespace orvane;
using namespace orvane::plugin;

constexpr std::uint32_t kFrames = 256;

// A host that offers only a timer, so init neither logs nor starts a timer of its own.
const ClapHostTimerSupport kTimers{[](const ClapHost*, std::uint32_t, std::uint32_t* id) {
                                       *id = 1;
                                       return true;
                                   },
                                   [](const ClapHost*, std::uint32_t) { return true; }};

const ClapHost kHost{kClapVersion,
                     nullptr,
                     "bench",
                     "",
                     "",
                     "",
                     [](const ClapHost*, const char* id) -> const void* {
                         return std::strcmp(id, clap_id::kTimerSupport) == 0 ? &kTimers : nullptr;
                     },
                     nullptr,
                     nullptr,
                     nullptr};

// Stereo input and output of one block, with a quiet noise input.
struct Audio {
    std::vector<float> inL = std::vector<float>(kFrames), inR = inL, outL = inL, outR = inL;
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    Audio() {
        std::uint32_t seed = 1;
        for (std::uint32_t i = 0; i < kFrames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            inL[i] = inR[i] = static_cast<float>(seed >> 8) / 16777216.0f * 0.2f - 0.1f;
        }
    }
};

// Parameter events for "volume" at evenly spread times, alternating values.
struct Events {
    std::vector<ClapEventParamValue> records;
    ClapInputEvents list{};
    explicit Events(int count) {
        for (int i = 0; i < count; ++i) {
            ClapEventParamValue e{};
            e.header = {sizeof e, static_cast<std::uint32_t>(i * static_cast<int>(kFrames) / count),
                        0, kClapParamValue, 0};
            e.paramId = clapParamId("volume");
            e.noteId = -1;
            e.portIndex = e.channel = e.key = -1;
            e.value = (i % 2) ? -6.0 : -7.0;
            records.push_back(e);
        }
        list.ctx = this;
        list.size = [](const ClapInputEvents* l) {
            return static_cast<std::uint32_t>(static_cast<Events*>(l->ctx)->records.size());
        };
        list.get = [](const ClapInputEvents* l, std::uint32_t i) -> const ClapEventHeader* {
            return &static_cast<Events*>(l->ctx)->records[i].header;
        };
    }
};

const Project& effect() {
    static const Project project = Project::load(ORVANE_EXAMPLES_DIR "/effect");
    return project;
}

void engineAlone(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Engine engine;
    engine.load(effect());
    engine.prepare(48000);
    const int volume = engine.parameterIndex("volume");
    Audio audio;
    const Events events(count);
    for (auto _ : state) {
        if (count == 0) {
            engine.process(audio.in, 2, audio.out, 2, kFrames, nullptr, 0, nullptr, 0);
        } else {
            // The same runs and values as the shell hands the engine.
            for (int i = 0; i < count; ++i) {
                const std::uint32_t start = events.records[static_cast<size_t>(i)].header.time;
                const std::uint32_t end =
                    i + 1 < count ? events.records[static_cast<size_t>(i) + 1].header.time
                                  : kFrames;
                engine.setParameter(volume, events.records[static_cast<size_t>(i)].value);
                const float* in[2] = {audio.in[0] + start, audio.in[1] + start};
                float* out[2] = {audio.out[0] + start, audio.out[1] + start};
                engine.process(in, 2, out, 2, static_cast<int>(end - start), nullptr, 0, nullptr,
                               0);
            }
        }
        benchmark::DoNotOptimize(audio.outL.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void shell(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto product = makeProduct(effect(), &findModuleType);
    Plugin plugin(*product, &kHost);
    if (!plugin.init() || !plugin.activate(48000)) {
        state.SkipWithError("the plug-in did not start");
        return;
    }
    Audio audio;
    const Events events(count);
    ClapAudioBuffer input{}, output{};
    input.data32 = audio.in;
    input.channelCount = 2;
    output.data32 = audio.out;
    output.channelCount = 2;
    ClapProcess block{};
    block.steadyTime = -1;
    block.framesCount = kFrames;
    block.audioInputs = &input;
    block.audioInputsCount = 1;
    block.audioOutputs = &output;
    block.audioOutputsCount = 1;
    block.inEvents = &events.list;
    for (auto _ : state) {
        plugin.process(block);
        benchmark::DoNotOptimize(audio.outL.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(engineAlone)->Arg(0)->Arg(8)->Arg(64);
BENCHMARK(shell)->Arg(0)->Arg(8)->Arg(64);

}  // namespace
