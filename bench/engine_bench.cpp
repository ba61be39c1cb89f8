// Engine overhead: a chain of 8 gain modules run through Engine::process
// against the same 8 modules called directly on the same 32-frame runs, at
// several host block sizes, reported as a ratio from one run, with the cost of
// the empty graph beside it; and the cost of 512 controls, idle and all moving.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "engine/core/engine.h"
#include "engine/modules/types.h"

namespace {

using orvane::Engine;
using orvane::Module;
using orvane::ModuleType;
using orvane::Project;

constexpr int kChain = 8;
constexpr int kRun = 32;

// in -> g0 -> ... -> g7 -> out, each gain at -0.5 dB.
Project gainChain() {
    Project p;
    p.product.id = "bench";
    p.nodes.push_back({"in", "input", orvane::Json::object(), orvane::Json::object()});
    p.nodes.push_back({"out", "output", orvane::Json::object(), orvane::Json::object()});
    std::string previous = "in";
    for (int i = 0; i < kChain; ++i) {
        const std::string id = "g" + std::to_string(i);
        p.nodes.push_back({id, "gain", {{"gain", -0.5}}, orvane::Json::object()});
        p.connections.push_back({previous, "", id, ""});
        previous = id;
    }
    p.connections.push_back({previous, "", "out", ""});
    return p;
}

// in -> out: what the engine costs around no module at all.
Project emptyGraph() {
    Project p;
    p.product.id = "bench";
    p.nodes.push_back({"in", "input", orvane::Json::object(), orvane::Json::object()});
    p.nodes.push_back({"out", "output", orvane::Json::object(), orvane::Json::object()});
    p.connections.push_back({"in", "", "out", ""});
    return p;
}

// CPU time of the calling thread: on a shared machine the three sides of one
// measurement lose different shares of wall time to other processes.
double threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

struct HostBuffers {
    explicit HostBuffers(int frames) : inL(frames), inR(frames), outL(frames), outR(frames) {
        for (int i = 0; i < frames; ++i) {
            inL[i] = 0.5f * std::sin(0.01f * static_cast<float>(i));
            inR[i] = 0.5f * std::cos(0.013f * static_cast<float>(i));
        }
    }
    std::vector<float> inL, inR, outL, outR;
    const float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
};

// The chain's modules, called the way a hand-written host loop would.
class DirectChain {
public:
    DirectChain() {
        const ModuleType type = orvane::modules::gainType();
        for (int i = 0; i < kChain; ++i) {
            modules_.push_back(type.create());
            for (size_t k = 0; k < type.params.size(); ++k)
                modules_.back()->setParam(static_cast<int>(k), type.params[k].name == "gain"
                                                                   ? -0.5f
                                                                   : type.params[k].defaultValue);
            modules_.back()->prepare(48000.0, kRun);
        }
        for (auto& b : buffers_) b.assign(kRun, 0.0f);
        even_[0] = buffers_[0].data();
        even_[1] = buffers_[1].data();
        odd_[0] = buffers_[2].data();
        odd_[1] = buffers_[3].data();
    }
    DirectChain(const DirectChain&) = delete;
    DirectChain& operator=(const DirectChain&) = delete;

    void process(HostBuffers& host, int frames) {
        for (int s = 0; s < frames; s += kRun) {
            const int n = std::min(kRun, frames - s);
            const float* in[2] = {host.inL.data() + s, host.inR.data() + s};
            orvane::PortInputs ports;
            ports.ports[0] = in;
            ports.connected[0] = true;
            for (int k = 0; k < kChain; ++k) {
                float* const* out = k % 2 ? odd_ : even_;
                modules_[k]->process(ports, out, n);
                ports.ports[0] = out;
            }
            std::copy_n(ports.ports[0][0], n, host.outL.data() + s);
            std::copy_n(ports.ports[0][1], n, host.outR.data() + s);
        }
    }

private:
    std::vector<std::unique_ptr<Module>> modules_;
    std::vector<float> buffers_[4];
    float* even_[2] = {nullptr, nullptr};
    float* odd_[2] = {nullptr, nullptr};
};

void overheadRatio(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const int reps = std::max(1, 8192 / frames);
    HostBuffers host(frames);
    Engine engine;
    engine.load(gainChain());
    engine.prepare(48000.0);
    DirectChain direct;
    Engine empty;
    empty.load(emptyGraph());
    empty.prepare(48000.0);
    double engineNs = 0, directNs = 0, emptyNs = 0;
    for (auto _ : state) {
        const double t0 = threadCpuNs();
        for (int r = 0; r < reps; ++r)
            engine.process(host.ins, 2, host.outs, 2, frames, nullptr, 0, nullptr, 0);
        benchmark::ClobberMemory();
        const double t1 = threadCpuNs();
        for (int r = 0; r < reps; ++r) direct.process(host, frames);
        benchmark::ClobberMemory();
        const double t2 = threadCpuNs();
        for (int r = 0; r < reps; ++r)
            empty.process(host.ins, 2, host.outs, 2, frames, nullptr, 0, nullptr, 0);
        benchmark::ClobberMemory();
        const double t3 = threadCpuNs();
        engineNs += t1 - t0;
        directNs += t2 - t1;
        emptyNs += t3 - t2;
        benchmark::DoNotOptimize(host.outL.data());
    }
    const double totalFrames = static_cast<double>(state.iterations()) * reps * frames;
    state.counters["engine_ns_per_frame"] = engineNs / totalFrames;
    state.counters["direct_ns_per_frame"] = directNs / totalFrames;
    state.counters["ratio"] = directNs > 0 ? engineNs / directNs : 0.0;
    // The empty graph (in -> out) at the same block size, in microseconds of CPU
    // per second of 48 kHz audio.
    state.counters["empty_us_per_s"] = emptyNs / totalFrames * 48000.0 / 1000.0;
}
void EngineOverheadRatio(benchmark::State& state) { overheadRatio(state); }
BENCHMARK(EngineOverheadRatio)->Arg(32)->Arg(256)->Arg(2048);

// The same from a thread that flushes denormals already, as a DAW's audio
// thread does: the engine then leaves the floating-point control as it is.
void EngineOverheadRatioFlushingCaller(benchmark::State& state) {
#if defined(__SSE2__)
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(saved | 0x8040u);
    overheadRatio(state);
    _mm_setcsr(saved);
#else
    state.SkipWithError("only on x86");
#endif
}
BENCHMARK(EngineOverheadRatioFlushingCaller)->Arg(32)->Arg(256);

// The gain chain with 512 controls; the first ones drive the gains' settings.
Project manyControls() {
    Project p = gainChain();
    const ModuleType type = orvane::modules::gainType();
    const bool hasGain = std::any_of(type.params.begin(), type.params.end(),
                                     [](const orvane::ParamDesc& d) { return d.name == "gain"; });
    for (int i = 0; i < Engine::kMaxControls; ++i) {
        orvane::ParameterSpec c;
        c.id = "c" + std::to_string(i);
        c.min = 0;
        c.max = 1;
        c.defaultValue = 0.5;
        if (hasGain && i < kChain) {
            orvane::ParamTarget t;
            t.node = "g" + std::to_string(i);
            t.param = "gain";
            t.from = -12;
            t.to = 0;
            c.targets.push_back(t);
        }
        p.parameters.push_back(c);
    }
    return p;
}

void Controls512(benchmark::State& state) {
    const bool moving = state.range(0) != 0;
    constexpr int kFrames = 256;
    HostBuffers host(kFrames);
    Engine engine;
    engine.load(manyControls());
    engine.prepare(48000.0);
    int block = 0;
    for (auto _ : state) {
        if (moving) {
            const double v = (block % 2) ? 0.25 : 0.75;
            for (int i = 0; i < Engine::kMaxControls; ++i) engine.setParameter(i, v);
        }
        engine.process(host.ins, 2, host.outs, 2, kFrames, nullptr, 0, nullptr, 0);
        benchmark::DoNotOptimize(host.outL.data());
        ++block;
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetLabel(moving ? "all moving" : "idle");
}
BENCHMARK(Controls512)->Arg(0)->Arg(1);

}  // namespace
