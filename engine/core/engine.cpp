// Engine state, loading, preparing and the control operations.
#include "engine/core/engine.h"

#include <algorithm>
#include <cmath>

namespace orvane {

// Holds the engine's state and moves graphs from the control side to the audio side. load compiles
// a project and hands the graph over through pending_, from where adoptPending takes it; prepare
// writes graph_ directly. Both call track, which stamps the graph with a new generation and
// rebuilds the id lookup that setNodeParam uses. Settings and notes travel through rings in which
// the sender advances the head and the receiver the tail.
Engine::Engine() : Engine(findModuleType) {}

Engine::Engine(TypeLookup lookup)
    : lookup_(std::move(lookup)), values_(std::make_unique<std::atomic<double>[]>(kMaxControls)) {}

Engine::~Engine() {
    retired_.freeAll();
    pending_.take();
    graph_.reset();
}

// Everything that can throw runs before the commit, so a failed load leaves the old project and
// graph in place. The control values are the exception: they are replaced before compile, and the
// catch block puts them back.
void Engine::load(const Project& project) {
    const size_t n = project.parameters.size();
    if (n > static_cast<size_t>(kMaxControls))
        throw ProjectError("$.parameters: too many parameters (max " +
                           std::to_string(kMaxControls) + ")");

    // A control that keeps its id keeps its value, clamped into its new range.
    std::vector<double> start(n);
    for (size_t i = 0; i < n; ++i) {
        const ParameterSpec& control = project.parameters[i];
        start[i] = control.defaultValue;
        for (size_t j = 0; j < parameters_.size(); ++j) {
            if (parameters_[j].id != control.id) continue;
            const double v = values_[j].load(std::memory_order_relaxed);
            // A control left at 0.9 whose new range is 0 to 0.5 starts at 0.5.
            start[i] = v < control.min ? control.min : (v > control.max ? control.max : v);
            break;
        }
    }
    std::vector<double> kept(n);
    for (size_t i = 0; i < n; ++i)
        kept[i] = values_[i].exchange(start[i], std::memory_order_relaxed);

    try {
        std::unique_ptr<detail::Graph> graph =
            compile(project, sampleRate_ > 0 ? sampleRate_ : 48000.0);
        auto copy = std::make_shared<const Project>(project);
        std::vector<ParameterSpec> controls = project.parameters;
        std::set<std::string> meters;
        // Taps carry only slot numbers, so the names are found by searching the slot table
        // backwards.
        for (const detail::MeterTap& tap : graph->taps)
            for (const auto& [name, slot] : meterSlots_)
                if (slot == tap.slot) meters.insert(name);
        track(*graph);

        // Nothing below throws: the load is committed.
        project_ = std::move(copy);
        parameters_.swap(controls);
        instrument_.store(!graph->instruments.empty(), std::memory_order_relaxed);
        sidechain_.store(graph->sidechainNode >= 0, std::memory_order_relaxed);
        graphMeters_.swap(meters);
        if (sampleRate_ > 0) {
            install(std::move(graph));
        } else {
            // Loading before prepare only validates; prepare compiles again.
            latency_.store(graph->latency, std::memory_order_relaxed);
        }
    } catch (...) {
        for (size_t i = 0; i < n; ++i) values_[i].exchange(kept[i], std::memory_order_relaxed);
        throw;
    }
}

// The old graphs are dropped before the new one is compiled, and graph_ is set without a handover,
// so no other thread may be using it during this call. A rate that is not finite and positive
// leaves the engine without a graph.
void Engine::prepare(double sampleRate) {
    sampleRate_ = std::isfinite(sampleRate) && sampleRate > 0 ? sampleRate : 0.0;
    pending_.take();
    graph_.reset();
    retired_.freeAll();
    if (!project_ || sampleRate_ <= 0) return;
    std::unique_ptr<detail::Graph> graph = compile(*project_, sampleRate_);
    track(*graph);
    latency_.store(graph->latency, std::memory_order_relaxed);
    graph_ = std::move(graph);
}

void Engine::reset() {
    // Take a pending graph the way process does, so that a concurrent load can
    // never free the graph being reset.
    adoptPending();
    if (!graph_) return;
    // Walks the run order, so nodes left out of it are not touched.
    for (int n : graph_->order) {
        detail::Node& node = graph_->nodes[n];
        if (node.module) {
            node.module->allNotesOff();
            node.module->reset();
        }
        for (auto& port : node.inputs) {
            for (detail::Conn& c : port) {
                if (!c.delay) continue;
                std::fill(c.delay->left.begin(), c.delay->left.end(), 0.0f);
                std::fill(c.delay->right.begin(), c.delay->right.end(), 0.0f);
            }
        }
    }
}

int Engine::parameterIndex(const std::string& id) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].id == id) return static_cast<int>(i);
    return -1;
}

// Returns false when nothing was queued: for a value that is not finite, an unknown node or
// setting, a node without a type, a fixed setting or a full ring.
bool Engine::setNodeParam(const std::string& nodeId, const std::string& setting, double value) {
    if (!std::isfinite(value)) return false;
    auto it = nodeIndex_.find(nodeId);
    if (it == nodeIndex_.end() || !it->second.type) return false;
    const std::vector<ParamDesc>& params = it->second.type->params;
    auto desc = std::find_if(params.begin(), params.end(),
                             [&](const ParamDesc& d) { return d.name == setting; });
    if (desc == params.end() || desc->fixed) return false;
    const std::uint32_t head = changeHead_.load(std::memory_order_relaxed);
    // Unsigned subtraction gives the fill level even after head has wrapped past zero.
    if (head - changeTail_.load(std::memory_order_acquire) >=
        static_cast<std::uint32_t>(kChangeRing))
        return false;
    // Clamped in double precision first, so that the narrowing stays in range.
    const double v =
        std::max(std::min(value, static_cast<double>(desc->max)), static_cast<double>(desc->min));
    changes_[head % kChangeRing] =
        ParamChange{generation_, it->second.index, static_cast<std::int32_t>(desc - params.begin()),
                    static_cast<float>(v)};
    // The release store comes after the entry is written, so a reader that acquires the new head
    // sees it complete.
    changeHead_.store(head + 1, std::memory_order_release);
    return true;
}

void Engine::sendEvent(const NoteEvent& event) {
    // The lock lets several threads send, as the ring itself allows one writer at a time. An event
    // that finds the ring full is dropped.
    std::lock_guard<std::mutex> lock(eventMutex_);
    const std::uint32_t head = eventHead_.load(std::memory_order_relaxed);
    if (head - eventTail_.load(std::memory_order_acquire) >= static_cast<std::uint32_t>(kEventRing))
        return;
    events_[head % kEventRing] = event;
    eventHead_.store(head + 1, std::memory_order_release);
}

void Engine::setTempo(double bpm) {
    // Both bounds are exclusive, and NaN fails the comparisons, so the old tempo stays.
    if (bpm > 1.0 && bpm < 1000.0) tempo_.store(bpm, std::memory_order_relaxed);
}

void Engine::setTransport(bool playing, double beats) {
    // A position that is not finite keeps the previous one.
    if (std::isfinite(beats)) position_.store(beats, std::memory_order_relaxed);
    playing_.store(playing, std::memory_order_relaxed);
    // Raised last with release, so a reader that acquires the new serial also sees the position
    // and playing state stored before it.
    transportSerial_.fetch_add(1, std::memory_order_release);
}

void Engine::collectGarbage() { retired_.freeAll(); }

void Engine::track(detail::Graph& graph) {
    std::map<std::string, NodeEntry> index;
    for (size_t i = 0; i < graph.nodes.size(); ++i)
        index.insert({graph.nodes[i].id, NodeEntry{static_cast<int>(i), graph.nodes[i].type}});
    // The map is complete by now; if building it throws, generation and lookup stay as they were.
    graph.generation = ++generation_;
    nodeIndex_.swap(index);
}

void Engine::install(std::unique_ptr<detail::Graph> graph) {
    latency_.exchange(graph->latency, std::memory_order_relaxed);
    // A graph the audio side never took is freed here.
    pending_.exchange(std::move(graph));
}

}  // namespace orvane
