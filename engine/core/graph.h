// The compiled processing graph: nodes with their modules, buffers, latency
// alignment, setting states, control bindings, modulation routes and meter
// taps. Built whole by Engine::compile on the control side, then run only by
// block processing on the audio thread, which never allocates.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/module.h"
#include "engine/project/project.h"

namespace orvane::detail {

// Largest run of frames that block processing hands to a module.
constexpr int kMaxRun = 32;

// A pair of 32-frame channels and the (left, right) pointer pair that modules
// receive. Not copyable: `ch` points into the object's own lists, which never
// change size after compiling (moving keeps the lists' storage).
struct StereoBuffer {
    std::vector<float> left = std::vector<float>(kMaxRun, 0.0f);
    std::vector<float> right = std::vector<float>(kMaxRun, 0.0f);
    float* ch[2] = {left.data(), right.data()};

    StereoBuffer() = default;
    StereoBuffer(const StereoBuffer&) = delete;
    StereoBuffer& operator=(const StereoBuffer&) = delete;
    StereoBuffer(StereoBuffer&& other) noexcept
        : left(std::move(other.left)), right(std::move(other.right)) {
        ch[0] = left.data();
        ch[1] = right.data();
    }
    StereoBuffer& operator=(StereoBuffer&&) = delete;
};

// Ring that delays one connection's signal by `delay` samples so that paths of
// different latency arrive aligned; `size` is delay + 32.
struct AlignmentDelay {
    std::vector<float> left;
    std::vector<float> right;
    int size = 0;
    int pos = 0;
    int delay = 0;
};

// One connection into a node's input port.
struct Conn {
    int node = -1;
    int port = 0;
    std::unique_ptr<AlignmentDelay> delay;
};

// State of one setting of one node: the value sent to the module and the
// target it is smoothed toward.
struct ParamState {
    float current = 0.0f;
    float target = 0.0f;
    bool stepped = false;
    bool dirty = false;
    bool modulated = false;
    bool log = false;
    float modOffset = 0.0f;
    float min = 0.0f;
    float max = 1.0f;
};

enum class TapKind : std::int32_t {
    ModuleMeter = 0,
    InputPeakLeft = 1,
    InputPeakRight = 2,
    InputPeak = 3,
    OutputPeakLeft = 4,
    OutputPeakRight = 5,
    OutputPeak = 6,
};

// One meter source and the engine slot it writes.
struct MeterTap {
    int slot = -1;
    TapKind kind = TapKind::ModuleMeter;
    int node = -1;
    int meter = 0;
};

// One target of one control, compiled.
struct Binding {
    int node = -1;
    int param = -1;
    ParamTarget target;
    double controlMin = 0;
    double controlMax = 1;
    bool stepped = false;
};

// One modulation route: a modulator node's control value, scaled by `amount`,
// moves a control (`control` >= 0) or a node setting (`node`, `param` >= 0).
struct ModRoute {
    int source = -1;
    int control = -1;
    int node = -1;
    int param = -1;
    float amount = 0.0f;
};

struct Node {
    std::string id;
    const ModuleType* type = nullptr;  // none for "input", "output", "sidechain"
    std::unique_ptr<Module> module;
    bool isInput = false;
    bool isOutput = false;
    bool isSidechain = false;
    std::vector<std::vector<Conn>> inputs;
    std::vector<StereoBuffer> inputBuffers;
    std::vector<StereoBuffer> outputBuffers;
    std::vector<float* const*> outputPtrs;
    std::vector<ParamState> states;
    int latency = 0;

    // Run-time shortcuts, derived when compiling:
    // the node's PortInputs with every port that needs no per-run work already
    // pointing at its source (or at the graph's silence), and the bit mask of
    // the ports that are summed or delayed in every run;
    PortInputs portView;
    std::uint8_t summedPorts = 0;
    // whether any setting may need a setParam in the next run (a target moved,
    // a value is still smoothing, or a route modulates it), and whether the
    // node runs at all (it is in `order`).
    bool settling = false;
    bool runs = false;
};

// One module run of a sub-block, resolved when compiling: the audio thread
// walks these without looking at the nodes. `summed` is the node whose summed
// or delayed ports are made first, or none.
struct RunStep {
    Module* module = nullptr;
    const PortInputs* in = nullptr;
    float* const* out = nullptr;          // the single output's pair, or none
    float* const* const* outs = nullptr;  // every output's pair when there are several
    int outputs = 1;
    Node* summed = nullptr;
};

// A module meter and the slot it overwrites.
struct ModuleTap {
    Module* module = nullptr;
    int meter = 0;
    int slot = -1;
};

struct Graph {
    std::vector<Node> nodes;
    std::vector<int> order;
    int inputNode = -1;
    int outputNode = -1;
    int sidechainNode = -1;
    int latency = 0;
    std::vector<std::vector<Binding>> bindings;
    std::vector<double> appliedValues;
    std::vector<MeterTap> taps;
    std::vector<int> instruments;
    std::vector<int> noteReceivers;
    std::vector<ModRoute> routes;
    std::vector<ParameterSpec> parameters;
    std::vector<std::uint8_t> controlModulated;
    std::vector<double> smoothedValues;
    std::vector<float> controlMod;
    std::uint32_t transportSerial = 0;
    StereoBuffer silence;
    StereoBuffer scratch;
    // Smoothing per 32-frame sub-block (a one-pole with a 20 ms time constant),
    // and per sub-block of n frames in coefs[n] = coef^(n/32), so that settings
    // move at the same speed whatever lengths the host cuts its blocks into.
    float coef = 0.0f;
    std::array<float, kMaxRun + 1> coefs{};
    std::uint32_t generation = 0;
    double tempo = 0;

    // What block processing walks, derived from the lists above when compiling:
    // the module runs in order; the output node's ports (and the node itself
    // when they are summed); the nodes with settings to settle (room for every
    // node reserved, so marking one never allocates); and the taps split by kind.
    std::vector<RunStep> runs;
    // The channel pointers of the input node's output, which each run points
    // at its part of the host input.
    float** inputChannels = nullptr;
    // Whether every run has a single output and no port to sum.
    bool plainRuns = false;
    const PortInputs* outputPorts = nullptr;
    Node* outputSummed = nullptr;
    // Whether the output node's port 0 is the last run's single output, alone
    // and undelayed, so that run may write the host output itself; and whether
    // that run reads the host input where it lies (then only when the two do
    // not share memory).
    bool lastRunFeedsOutput = false;
    bool lastRunReadsInput = false;
    std::vector<Node*> settlingNodes;
    // Whether a run has controls, routes or a sidechain to take care of before
    // its modules.
    bool controlWork = false;
    std::vector<ModuleTap> moduleTaps;
    // The meter word each peak kind raises (by TapKind value less one: input
    // left, right, both, output left, right, both); a kind without a slot raises
    // `unusedPeak`, which nothing reads.
    std::array<std::atomic<std::uint32_t>*, 6> peakWords{};
    std::atomic<std::uint32_t> unusedPeak{0};

    Graph* next = nullptr;  // link in the engine's retired list; not owning
};

// Marks a node as having settings to settle in the next run and lists it, once,
// when it runs.
inline void markSettling(Graph& g, Node& node) {
    if (node.settling) return;
    node.settling = true;
    if (node.runs) g.settlingNodes.push_back(&node);
}

}  // namespace orvane::detail
