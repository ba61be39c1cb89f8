// The shell's process against the engine alone, on the effect example and
// the same 256-frame blocks: with no events (the shell's fixed cost per
// block), and with 8 and 64 parameter events per block, where the engine
// alone is given the same runs and values (its own work), so that the
// difference divided by the event count is the shell's cost per event.
// ShellOverheadRatio times both sides back to back in one run and reports
// the shell's time over the engine's as a ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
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

// An engine given the runs and values the shell hands it for these events.
class EngineAlone {
public:
    EngineAlone(Engine& engine, const Events& events) : events_(events), engine_(engine) {
        volume_ = engine_.parameterIndex("volume");
    }

    void block(Audio& audio) {
        const size_t count = events_.records.size();
        if (count == 0) {
            engine_.process(audio.in, 2, audio.out, 2, kFrames, nullptr, 0, nullptr, 0);
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            const std::uint32_t start = events_.records[i].header.time;
            const std::uint32_t end = i + 1 < count ? events_.records[i + 1].header.time : kFrames;
            engine_.setParameter(volume_, events_.records[i].value);
            const float* in[2] = {audio.in[0] + start, audio.in[1] + start};
            float* out[2] = {audio.out[0] + start, audio.out[1] + start};
            engine_.process(in, 2, out, 2, static_cast<int>(end - start), nullptr, 0, nullptr, 0);
        }
    }

private:
    const Events& events_;
    Engine& engine_;
    int volume_ = -1;
};

// The shell with the effect example, processing blocks that carry the events.
class Shell {
public:
    explicit Shell(Audio& audio, const Events& events)
        : product_(makeProduct(effect(), &findModuleType)), plugin_(*product_, &kHost) {
        started_ = plugin_.init() && plugin_.activate(48000);
        input_.data32 = audio.in;
        input_.channelCount = 2;
        output_.data32 = audio.out;
        output_.channelCount = 2;
        block_.steadyTime = -1;
        block_.framesCount = kFrames;
        block_.audioInputs = &input_;
        block_.audioInputsCount = 1;
        block_.audioOutputs = &output_;
        block_.audioOutputsCount = 1;
        block_.inEvents = &events.list;
    }
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    bool started() const { return started_; }
    void block() { plugin_.process(block_); }
    Engine& engine() { return plugin_.engine(); }

private:
    std::unique_ptr<Product> product_;
    Plugin plugin_;
    bool started_ = false;
    ClapAudioBuffer input_{}, output_{};
    ClapProcess block_{};
};

void engineAlone(benchmark::State& state) {
    Audio audio;
    const Events events(static_cast<int>(state.range(0)));
    Engine own;
    own.load(effect());
    own.prepare(48000);
    EngineAlone engine(own, events);
    for (auto _ : state) {
        engine.block(audio);
        benchmark::DoNotOptimize(audio.outL.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// Whether the shell started; the benchmark is skipped when not.
bool ready(benchmark::State& state, const Shell& shell) {
    if (!shell.started()) state.SkipWithError("the plug-in did not start");
    return shell.started();
}

void shell(benchmark::State& state) {
    Audio audio;
    const Events events(static_cast<int>(state.range(0)));
    Shell shell(audio, events);
    if (!ready(state, shell)) return;
    for (auto _ : state) {
        shell.block();
        benchmark::DoNotOptimize(audio.outL.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// CPU time of the calling thread: on a shared machine the two sides of one
// measurement lose different shares of wall time to other processes.
double threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The shell and the engine alone in turns of a few blocks each, so that both
// see the same machine, and the engine alone is the shell's own engine, so
// that both see the same memory: "ratio" is the shell's time over the
// engine's, and "added_percent" what the shell adds in percent.
void ShellOverheadRatio(benchmark::State& state) {
    constexpr int kTurn = 16;
    Audio audio;
    const Events events(static_cast<int>(state.range(0)));
    Shell shell(audio, events);
    if (!ready(state, shell)) return;
    EngineAlone engine(shell.engine(), events);
    double shellNs = 0, engineNs = 0;
    for (auto _ : state) {
        const double t0 = threadCpuNs();
        for (int r = 0; r < kTurn; ++r) shell.block();
        benchmark::ClobberMemory();
        const double t1 = threadCpuNs();
        for (int r = 0; r < kTurn; ++r) engine.block(audio);
        benchmark::ClobberMemory();
        const double t2 = threadCpuNs();
        shellNs += t1 - t0;
        engineNs += t2 - t1;
        benchmark::DoNotOptimize(audio.outL.data());
    }
    const double blocks = static_cast<double>(state.iterations()) * kTurn;
    state.counters["shell_ns_per_block"] = shellNs / blocks;
    state.counters["engine_ns_per_block"] = engineNs / blocks;
    state.counters["ratio"] = engineNs > 0 ? shellNs / engineNs : 0.0;
    state.counters["added_percent"] = engineNs > 0 ? (shellNs / engineNs - 1.0) * 100.0 : 0.0;
}

BENCHMARK(engineAlone)->Arg(0)->Arg(8)->Arg(64);
BENCHMARK(shell)->Arg(0)->Arg(8)->Arg(64);
BENCHMARK(ShellOverheadRatio)->Arg(0)->Arg(8)->Arg(64);

}  // namespace
