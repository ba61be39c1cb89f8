// The audio engine: loads a project, compiles it into a graph and runs the
// graph block by block on the audio thread, with controls, node-setting
// changes, note events, tempo, transport and meters.
//
// Threads: the control side (load, prepare, compile, setNodeParam, meterSlot,
// parameterIndex, collectGarbage; one thread at a time) and the audio side
// (process, reset, setTempo, setTransport). setParameter, parameter, readMeter
// and sendEvent are safe from any thread. The audio side never allocates,
// frees, locks or waits.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/graph.h"
#include "engine/core/graph_handoff.h"
#include "engine/core/memory_need.h"
#include "engine/core/module.h"
#include "engine/dsp/sample_scan.h"
#include "engine/project/project.h"

namespace orvane {

// One note event: 0 note on, 1 note off, 2 pitch bend, 3 mod wheel,
// 4 sustain pedal, 5 all notes off.
struct NoteEvent {
    std::uint8_t type = 0;
    std::int32_t offset = 0;  // frame from the start of the process call that carries it
    std::int32_t note = 0;
    float value = 0.0f;  // velocity, bend, wheel or pedal position
};
static_assert(sizeof(NoteEvent) == 16);

// A node-setting change on its way to the audio side.
struct ParamChange {
    std::uint32_t generation = 0;
    std::int32_t node = -1;
    std::int32_t param = -1;
    float value = 0.0f;
};

class Engine {
public:
    static constexpr int kMaxControls = 512;
    static constexpr int kMeterSlots = 256;
    static constexpr int kChangeRing = 256;
    static constexpr int kEventRing = 512;

    // Finds the module type of a node's "type" text; the type registry unless
    // the owner supplies its own (tests compile graphs of probe modules).
    using TypeLookup = std::function<const ModuleType*(const std::string&)>;

    Engine();
    explicit Engine(TypeLookup lookup);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Control side. Throws ProjectError; a failed load changes nothing.
    void load(const Project& project);
    // Control side, processing stopped. A rate that is not a positive number
    // leaves the engine unprepared.
    void prepare(double sampleRate);
    // Audio side: all notes off and cleared audio state in every module.
    void reset();
    // Audio side: one host block. Channel entries may be null; events are in
    // order of their offsets; a negative event count means none. An exception
    // thrown by a module passes out to the caller (the floating-point state is
    // restored); the graph stays installed and the next call runs it again.
    void process(const float* const* input, int inputChannels, float* const* output,
                 int outputChannels, int frames, const NoteEvent* events, int eventCount,
                 const float* const* sidechain, int sidechainChannels);

    // Control values, by control index (0 to 511); any thread.
    void setParameter(int index, double value);
    double parameter(int index) const;
    int parameterIndex(const std::string& id) const;

    // Queues a change of one node setting for the audio side; false when refused.
    bool setNodeParam(const std::string& nodeId, const std::string& setting, double value);
    // Queues a note event for the start of the next process call; any thread.
    void sendEvent(const NoteEvent& event);
    void setTempo(double bpm);
    void setTransport(bool playing, double beats);

    // Meters: the slot of a meter name of the last loaded graph (control side),
    // and the slot's value (any thread; peaks are read and reset).
    int meterSlot(const std::string& name) const;
    float readMeter(int slot);

    // Control side: the most memory the modules of one compiled graph may
    // state (kMaxGraphBytes unless set); a graph past it fails to compile.
    void setMemoryLimit(std::uint64_t bytes) { memoryLimit_ = bytes; }

    // Control side: frees the graphs the audio side has retired.
    void collectGarbage();

    int latency() const { return latency_.load(std::memory_order_relaxed); }
    // Any thread: whether the loaded project plays notes and has a sidechain input.
    bool isInstrument() const { return instrument_.load(std::memory_order_relaxed); }
    bool hasSidechain() const { return sidechain_.load(std::memory_order_relaxed); }
    std::shared_ptr<const Project> project() const { return project_; }
    const std::vector<ParameterSpec>& parameters() const { return parameters_; }

    // Compiles a project into a graph for one sample rate (control side).
    // Reads the control values and registers meter names; throws ProjectError.
    std::unique_ptr<detail::Graph> compile(const Project& project, double rate);
    // The slot of a meter name, registering it (control side); -1 when full.
    int meterSlotFor(const std::string& name, bool readAndReset);

private:
    struct NodeEntry {
        int index = -1;
        const ModuleType* type = nullptr;
    };

    void track(detail::Graph& graph);
    void install(std::unique_ptr<detail::Graph> graph);
    // Audio side: swaps in a pending graph, retiring the running one.
    void adoptPending() noexcept;
    void drainChanges() noexcept;
    void drainEvents();
    void deliver(detail::Graph& graph, const NoteEvent& event, int offset);
    // Takes `frames` frames of the host input from `start` on into the input
    // span, every sample that is not a finite number read as 0, raising the
    // input peaks.
    void takeInput(const float* const* input, int inputChannels, int start, int frames);
    // Whether the graph's last run may write this block's host output itself.
    static bool writesOutputDirectly(const detail::Graph& graph, const float* const* input,
                                     int inputChannels, float* const* output, int outputChannels,
                                     int frames);
    // One host block as `process` received it, its events counted, and
    // whether the last module run writes the host output.
    struct HostBlock {
        const float* const* input;
        int inputChannels;
        float* const* output;
        int outputChannels;
        int frames;
        const NoteEvent* events;
        int eventCount;
        const float* const* sidechain;
        int sidechainChannels;
        bool direct;
    };
    // A block longer than one run: span by span, run by run.
    [[gnu::noinline]] void runSpans(detail::Graph& graph, const HostBlock& block);
    // One run of `frames` frames from `start`, in a span that starts at `span`.
    void runOne(detail::Graph& graph, int start, int frames, int span, bool direct,
                float* const* output, int outputChannels, const float* const* sidechain,
                int sidechainChannels);
    // The output peaks of the frames of a span that the last runs wrote.
    void raiseOutputPeaks(bool direct, float* const* output, int span, int frames);
    // Passes a changed tempo or transport to every module.
    void passTransport(detail::Graph& graph);
    // The work of a run before its modules: controls, routes, the sidechain and
    // the settings still moving; called only when the graph has some.
    void steerRun(detail::Graph& graph, int start, int frames, const float* const* sidechain,
                  int sidechainChannels);
    // The modules of one run, then the host output; `direct` when the last
    // module run writes the host output.
    void runModules(detail::Graph& graph, int start, int frames, bool direct, float* const* output,
                    int outputChannels);
    // The output node's run into the host output, raising the output peaks.
    void writeOutput(const float* left, const float* right, int start, int frames,
                     float* const* output, int outputChannels);
    void writeMeters(const detail::Graph& graph);
    void writeModuleMeters(const detail::Graph& graph);

    TypeLookup lookup_;
    std::uint64_t memoryLimit_ = kMaxGraphBytes;

    double sampleRate_ = 0;
    std::shared_ptr<const Project> project_;
    std::vector<ParameterSpec> parameters_;
    std::unique_ptr<std::atomic<double>[]> values_;
    std::unique_ptr<detail::Graph> graph_;
    detail::PendingSlot pending_;
    detail::RetiredList retired_;
    std::atomic<std::int32_t> latency_{0};
    std::atomic<double> tempo_{120.0};
    std::atomic<double> position_{0.0};
    std::atomic<bool> playing_{false};
    std::atomic<std::uint32_t> transportSerial_{0};

    std::map<std::string, int> meterSlots_;
    std::array<std::atomic<std::uint32_t>, kMeterSlots> meterValues_{};
    std::array<std::atomic<std::uint8_t>, kMeterSlots> meterModes_{};
    std::set<std::string> graphMeters_;

    std::array<ParamChange, kChangeRing> changes_{};
    std::atomic<std::uint32_t> changeHead_{0};
    std::atomic<std::uint32_t> changeTail_{0};
    std::uint32_t generation_ = 0;
    std::map<std::string, NodeEntry> nodeIndex_;
    std::atomic<bool> instrument_{false};
    std::atomic<bool> sidechain_{false};

    std::array<NoteEvent, kEventRing> events_{};
    std::atomic<std::uint32_t> eventHead_{0};
    std::atomic<std::uint32_t> eventTail_{0};
    std::mutex eventMutex_;
    bool sustain_ = false;
    std::array<bool, 128> heldOffs_{};

    // Peaks of the current host block (audio side).
    dsp::PeakLanes inPeakL_, inPeakR_, outPeakL_, outPeakR_;
    // The host input of up to kInputSpan frames (left, then right), as the input
    // node hands it on; a whole number of runs.
    static constexpr int kInputSpan = 32 * detail::kMaxRun;
    std::unique_ptr<float[]> inputSpan_ = std::make_unique<float[]>(2 * kInputSpan);
    // Where the input node reads the current span, left and right: the host
    // input itself, or the scrubbed copy in `inputSpan_`.
    const float* inputAt_[2] = {nullptr, nullptr};
};

}  // namespace orvane
