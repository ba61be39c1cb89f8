// The graph compiler: project graph to a runnable, fully allocated Graph.
#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <limits>
#include <set>
#include <tuple>

#include "engine/core/bindings.h"
#include "engine/core/compile_fail.h"
#include "engine/core/engine.h"
#include "engine/core/memory_need.h"
#include "engine/dsp/math.h"
#include "engine/project/file_read.h"
#include "engine/project/number_text.h"

namespace orvane {
namespace {

using detail::fail;
using detail::Graph;
using detail::Node;

// Largest latency, in samples, that a module may report and that a path may
// add up to: beyond it a module is faulty (and alignment rings would be huge).
constexpr int kMaxLatency = 1 << 20;

// The three leading names are handled by makeNode itself and are not module types, so another
// special node type would have to be added here by hand.
std::string knownTypes() {
    std::string text = "input, output, sidechain";
    for (const ModuleType& t : moduleTypes()) text += ", " + t.name;
    return text;
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + items[i];
    return text;
}

// The index is the position in the project's node list. Graph nodes keep that order, so
// prepareNode can pass a graph index as well.
std::string nodePath(size_t i) { return "$.graph.nodes[" + std::to_string(i) + "]"; }

// A double narrowed to float; values beyond the float range become infinite
// instead of being undefined.
float narrow(double v) {
    // A value that is not a number fails both comparisons and stays so through the cast; the range
    // check in applyNodeParams then refuses it, as it does an infinity against finite limits.
    constexpr double kMax = std::numeric_limits<float>::max();
    if (v > kMax) return std::numeric_limits<float>::infinity();
    if (v < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// The test for a positive minimum comes before the division and also keeps out ranges where a
// logarithm has no value. A setting from 20 to 20000 Hz has a ratio of 1000 and counts as
// logarithmic; one from 20 to 900 Hz has 45 and does not.
bool isLogSetting(const ParamDesc& d) {
    return d.choices.empty() && d.min > 0.0f && d.max / d.min >= 50.0f &&
           (d.unit == "s" || d.unit == "Hz" || d.unit == "ms");
}

// The node's "params", in ascending key order, into its setting states.
void applyNodeParams(Node& node, const NodeSpec& spec, const std::string& n) {
    // Needs a module node whose states are already filled, one per entry of type.params in the
    // same order, since k indexes both.
    const ModuleType& type = *node.type;
    // Params that are not a JSON object leave the defaults in place without a fault.
    if (!spec.params.is_object()) return;
    for (auto it = spec.params.begin(); it != spec.params.end(); ++it) {
        const std::string& key = it.key();
        const Json& value = it.value();
        const std::string s = n + ".params." + key;
        int k = -1;
        for (size_t j = 0; j < type.params.size() && k < 0; ++j)
            if (type.params[j].name == key) k = static_cast<int>(j);
        if (k < 0) {
            std::vector<std::string> names;
            for (const ParamDesc& d : type.params) names.push_back(d.name);
            fail(s,
                 "'" + type.name + "' has no parameter '" + key + "' (has: " + joined(names) + ")");
        }
        const ParamDesc& desc = type.params[k];
        const bool hasChoices = !desc.choices.empty();
        float v = 0.0f;
        // A string is accepted only for a setting with choices; for other settings it falls
        // through to the last branch and is refused.
        if (value.is_string() && hasChoices) {
            const std::string& text = value.get_ref<const std::string&>();
            auto c = std::find(desc.choices.begin(), desc.choices.end(), text);
            if (c == desc.choices.end())
                fail(s, "unknown choice '" + text + "' (expected one of: " + joined(desc.choices) +
                            ")");
            // A choice is stored as its index in the list, the same form a number for this setting
            // has.
            v = static_cast<float>(c - desc.choices.begin());
        } else if (value.is_boolean() || value.is_number()) {
            v = value.is_boolean() ? (value.get<bool>() ? 1.0f : 0.0f)
                                   : narrow(value.get<double>());
            // Written as a negated "inside" test so that a value that is not a number is refused
            // too; testing for outside would let it pass.
            if (!(v >= desc.min && v <= desc.max))
                fail(s, "value " + formatGeneral(v) + " outside range [" + formatGeneral(desc.min) +
                            ", " + formatGeneral(desc.max) + "]");
            // A number given for a choice is an index and has to be whole: 1.5 becomes 2. Rounding
            // comes after the range check, so the message shows the value before rounding.
            if (hasChoices) v = static_cast<float>(dsp::roundHalfAway(v));
        } else {
            fail(s, hasChoices ? "must be a number or a choice name" : "must be a number");
        }
        // Setting both makes the node start at this value instead of gliding towards it from the
        // default.
        node.states[k].current = node.states[k].target = v;
    }
}

// Creates one node of the project.
Node makeNode(Graph& g, const NodeSpec& spec, size_t i, const std::string& dir,
              const Engine::TypeLookup& lookup) {
    const std::string n = nodePath(i);
    const int index = static_cast<int>(i);
    Node node;
    node.id = spec.id;
    if (spec.type == "input") {
        // A negative index means that no such node has been seen, which is also how compile
        // detects a missing one afterwards.
        if (g.inputNode >= 0) fail(n + ".type", "only one 'input' node is allowed");
        node.isInput = true;
        g.inputNode = index;
    } else if (spec.type == "output") {
        if (g.outputNode >= 0) fail(n + ".type", "only one 'output' node is allowed");
        node.isOutput = true;
        // The output node has no module type to give it ports, so its single port is made here;
        // wireConnections writes to port 0 without checking.
        node.inputs.resize(1);
        g.outputNode = index;
    } else if (spec.type == "sidechain") {
        if (g.sidechainNode >= 0) fail(n + ".type", "only one 'sidechain' node is allowed");
        node.isSidechain = true;
        g.sidechainNode = index;
    } else {
        // The node keeps this pointer for the life of the graph, so the module type must live at
        // least as long.
        const ModuleType* type = lookup(spec.type);
        if (!type)
            fail(n + ".type",
                 "unknown module type '" + spec.type + "' (known: " + knownTypes() + ")");
        node.type = type;
        node.module = type->create();
        node.inputs.resize(type->inputs.size());
        node.states.reserve(type->params.size());
        // States stand in the order of type->params; bindings, routes and setParam all address a
        // setting by this index.
        for (const ParamDesc& d : type->params) {
            detail::ParamState st;
            st.current = st.target = d.defaultValue;
            st.stepped = !d.choices.empty();
            st.min = d.min;
            st.max = d.max;
            st.log = isLogSetting(d);
            node.states.push_back(st);
        }
        applyNodeParams(node, spec, n);
        try {
            // The module sees its data here, but its settings only in prepareNode. Whatever
            // standard exception it throws becomes a fault at the node's data path.
            node.module->configure(spec.data, dir);
        } catch (const std::exception& e) {
            fail(n + ".data", e.what());
        }
    }
    // Every node gets at least one output buffer, also one whose module type lists no outputs, so
    // outputBuffers[0] can be read without a check.
    const size_t outputs = node.type && !node.type->outputs.empty() ? node.type->outputs.size() : 1;
    node.outputBuffers.resize(outputs);
    node.inputBuffers.resize(node.inputs.size());
    return node;
}

// Wires the connections: per-port Conn lists, successor lists in
// connection order and in-degrees.
void wireConnections(Graph& g, const Project& project, const detail::NodeIds& ids,
                     std::vector<std::vector<int>>& successors, std::vector<int>& inDegree) {
    // The key includes the output and the port, so two nodes may be joined more than once as long
    // as the ports differ; only an exact repeat is refused.
    std::set<std::tuple<int, int, int, int>> wired;
    for (size_t i = 0; i < project.connections.size(); ++i) {
        const ConnectionSpec& c = project.connections[i];
        const std::string path = "$.graph.connections[" + std::to_string(i) + "]";
        auto from = ids.find(c.fromNode);
        if (from == ids.end()) fail(path, "unknown source node '" + c.fromNode + "'");
        auto to = ids.find(c.toNode);
        if (to == ids.end()) fail(path, "unknown target node '" + c.toNode + "'");
        const int s = from->second;
        const int t = to->second;
        const Node& src = g.nodes[s];
        Node& dst = g.nodes[t];
        if (src.isOutput) fail(path, "the output node cannot be a source");
        if (dst.isInput || dst.isSidechain)
            fail(path, std::string("the ") + (dst.isInput ? "input" : "sidechain") +
                           " node cannot be a target");
        // A connection without a port name uses the first output, and likewise the first input
        // port below.
        int output = 0;
        if (src.type) {
            if (src.type->modulator)
                fail(path,
                     "'" + c.fromNode + "' is a modulator: it moves settings and makes no sound");
            if (!c.fromPort.empty()) {
                const auto& outs = src.type->outputs;
                auto o = std::find(outs.begin(), outs.end(), c.fromPort);
                if (o == outs.end())
                    fail(path, "'" + c.fromNode + "' has no output '" + c.fromPort + "'");
                output = static_cast<int>(o - outs.begin());
            }
        } else if (!c.fromPort.empty()) {
            fail(path, "'" + c.fromNode + "' has a single output; remove '." + c.fromPort + "'");
        }
        int port = 0;
        if (dst.type) {
            const auto& ins = dst.type->inputs;
            // The check for a module without inputs matters because port would otherwise stay 0
            // and index an empty inputs list.
            if (!c.toPort.empty()) {
                auto p = std::find(ins.begin(), ins.end(), c.toPort);
                if (p == ins.end())
                    fail(path, "'" + c.toNode + "' has no input port '" + c.toPort + "'");
                port = static_cast<int>(p - ins.begin());
            } else if (ins.empty()) {
                fail(path, "'" + c.toNode + "' has no input port ''");
            }
        } else if (!c.toPort.empty()) {
            fail(path, "the output node has no named ports");
        }
        // The sort would also catch this as a loop; checking here names the connection at fault.
        if (s == t) fail(path, "a node cannot feed itself");
        if (!wired.insert({s, output, t, port}).second) fail(path, "duplicate connection");
        // The delay stays null until prepareNode knows the latencies of all sources of the target.
        dst.inputs[port].push_back(detail::Conn{s, output, nullptr});
        // The successor entry and the in-degree have to grow together, once per connection. Two
        // connections from s to t list t twice and count 2, and the sort takes both off again.
        successors[s].push_back(t);
        ++inDegree[t];
    }
}

// Topological order: Kahn's algorithm with a first-in first-out queue.
std::vector<int> topologicalOrder(const Graph& g, const std::vector<std::vector<int>>& successors,
                                  std::vector<int> inDegree) {
    const int count = static_cast<int>(g.nodes.size());
    std::deque<int> queue;
    // Starting nodes enter by index, which together with the queue makes the order depend only on
    // the project.
    for (int i = 0; i < count; ++i)
        if (inDegree[i] == 0) queue.push_back(i);
    std::vector<int> sorted;
    sorted.reserve(count);
    while (!queue.empty()) {
        const int n = queue.front();
        queue.pop_front();
        sorted.push_back(n);
        for (int next : successors[n])
            if (--inDegree[next] == 0) queue.push_back(next);
    }
    // A node on a loop waits for itself and never reaches an in-degree of zero, so a result that
    // is too short proves a loop.
    if (static_cast<int>(sorted.size()) < count) {
        std::vector<std::string> stuck;
        for (int i = 0; i < count; ++i)
            if (inDegree[i] > 0) stuck.push_back(g.nodes[i].id);
        fail("$.graph.connections", "feedback loop between: " + joined(stuck));
    }
    return sorted;
}

// Live nodes and run order: what feeds the output or a modulator runs.
void chooseRunOrder(Graph& g, const std::vector<int>& sorted) {
    // The walk goes backwards from what must run, along the inputs. It needs a valid output node,
    // which compile checks beforehand.
    std::vector<char> live(g.nodes.size(), 0);
    std::vector<int> stack{g.outputNode};
    // Modulators have to be added by hand: wireConnections refuses them as sources, so no walk
    // from the output can reach them.
    for (size_t i = 0; i < g.nodes.size(); ++i)
        if (g.nodes[i].type && g.nodes[i].type->modulator) stack.push_back(static_cast<int>(i));
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        // A node that feeds several others is pushed once for each of them; the mark keeps its
        // inputs from being walked again.
        if (live[n]) continue;
        live[n] = 1;
        for (const auto& port : g.nodes[n].inputs)
            for (const detail::Conn& c : port) stack.push_back(c.node);
    }
    // Filtering the sorted list keeps sources ahead of the nodes they feed. Modules that are left
    // out are neither prepared nor run, and input and sidechain stay in even when nothing reads
    // them.
    for (int n : sorted) {
        const Node& node = g.nodes[n];
        if (!live[n] && !node.isInput && !node.isSidechain) continue;
        g.order.push_back(n);
        if (node.type && node.type->instrument) g.instruments.push_back(n);
        if (node.type && (node.type->instrument || node.type->modulator))
            g.noteReceivers.push_back(n);
    }
}

// The ports a node reads without per-run work: none connected (silence) or a
// single connection without alignment delay (the source's own buffer).
void preparePortView(Graph& g, Node& node) {
    const size_t ports = std::min<size_t>(node.inputs.size(), 4);
    for (size_t p = 0; p < ports; ++p) {
        const auto& conns = node.inputs[p];
        // An unconnected port still gets a readable buffer, so this flag is the only way to tell
        // it from a connected one. The ports point into buffers of other nodes, whose
        // outputBuffers must not be resized from here on.
        node.portView.connected[p] = !conns.empty();
        if (conns.empty())
            node.portView.ports[p] = g.silence.ch;
        else if (conns.size() == 1 && !conns[0].delay)
            node.portView.ports[p] = g.nodes[conns[0].node].outputBuffers[conns[0].port].ch;
        else
            node.portView.ports[p] = node.inputBuffers[p].ch;
        // One bit per port that has to be mixed or delayed into the node's own input buffer before
        // each run; ports 0 and 2 give the value 5. It reads the delays, so they must be in place
        // before this function is called.
        if (conns.size() > 1 || (conns.size() == 1 && conns[0].delay))
            node.summedPorts |= static_cast<std::uint8_t>(1u << p);
    }
}

// Latency alignment and prepare, in run order.
// Latency alignment and prepare of one node; the memory its alignment delays
// and its module need is stated before anything is allocated.
void prepareNode(Graph& g, int n, double rate) {
    // Relies on run order: every source has its final latency by now, because it was prepared
    // earlier.
    Node& node = g.nodes[n];
    int latency = 0;
    for (const auto& port : node.inputs)
        for (const detail::Conn& c : port) latency = std::max(latency, g.nodes[c.node].latency);
    for (auto& port : node.inputs) {
        for (detail::Conn& c : port) {
            // Each source is held back to match the latest one. With sources at 64 and 0 samples,
            // the second gets a delay of 64 and the first none.
            const int delay = latency - g.nodes[c.node].latency;
            if (delay <= 0) continue;
            // Counts two channels of floats for the ring about to be allocated, and may throw
            // before the memory is taken.
            stateMemoryNeed(2 * sizeof(float) *
                            static_cast<std::uint64_t>(delay + detail::kMaxRun));
            auto d = std::make_unique<detail::AlignmentDelay>();
            d->delay = delay;
            // The ring has room for the delay plus one run of the greatest length.
            d->size = delay + detail::kMaxRun;
            d->left.assign(d->size, 0.0f);
            d->right.assign(d->size, 0.0f);
            c.delay = std::move(d);
        }
    }
    // Input, sidechain and output nodes stop at the module check below, so this is their final
    // latency; alignAndPrepare reads it from the output node.
    node.latency = latency;
    preparePortView(g, node);
    if (!node.module) return;
    // The module receives its settings before prepare, and clearing the dirty mark keeps them from
    // counting as unsent. Values driven by controls are already in the states, because
    // applyStartingValues has run.
    for (size_t k = 0; k < node.states.size(); ++k) {
        node.module->setParam(static_cast<int>(k), node.states[k].current);
        node.states[k].dirty = false;
    }
    node.module->prepare(rate, detail::kMaxRun);
    // Read after settings and prepare, as a module's latency may depend on them or on the rate.
    const int own = node.module->latencySamples();
    if (own < 0 || own > kMaxLatency)
        fail(nodePath(n), "module latency of " + std::to_string(own) + " samples is outside 0 to " +
                              std::to_string(kMaxLatency));
    // Compares against what is left of the limit. With 1000000 samples on the path, 48576 remain,
    // so a module reporting 100000 is refused although it is within the limit by itself.
    if (own > kMaxLatency - latency)
        fail(nodePath(n), "latency of " + std::to_string(latency + own) +
                              " samples along this path exceeds " + std::to_string(kMaxLatency));
    node.latency = latency + own;
    // A node with a modulated setting starts on the settling list; the marks come from
    // compileRoutes, which therefore has to run earlier.
    node.settling = std::any_of(node.states.begin(), node.states.end(),
                                [](const detail::ParamState& st) { return st.modulated; });
}

void alignAndPrepare(Graph& g, double rate, std::uint64_t memoryLimit) {
    // One scope stays open over all nodes instead of one for each, which is why the message speaks
    // of what the graph needs with this node.
    detail::MemoryNeedScope memory(memoryLimit);
    for (int n : g.order) {
        try {
            prepareNode(g, n, rate);
        } catch (const detail::MemoryLimitExceeded& e) {
            fail(nodePath(n), "the graph needs " + byteSizeText(e.need) +
                                  " of memory with this node, more than the limit of " +
                                  byteLimitText(e.limit));
        }
    }
    g.latency = g.nodes[g.outputNode].latency;
}

// The flat lists block processing walks: module runs in order, the output
// node's ports, the nodes that start with settings to settle, taps by kind.
void listRuns(Graph& g) {
    // Has room for every node, so the list can grow to its greatest length without allocating.
    g.settlingNodes.reserve(g.nodes.size());
    for (int n : g.order) {
        Node& node = g.nodes[n];
        node.runs = true;
        // Stores addresses of elements of g.nodes, so that vector must not grow or be reordered
        // afterwards.
        if (node.settling) g.settlingNodes.push_back(&node);
        if (node.isInput || node.isSidechain) continue;
        // Null tells block processing that no input of this node needs mixing or delaying.
        Node* summed = node.summedPorts ? &node : nullptr;
        if (node.isOutput) {
            g.outputPorts = &node.portView;
            g.outputSummed = summed;
            continue;
        }
        detail::RunStep step;
        step.module = node.module.get();
        step.in = &node.portView;
        step.outputs = static_cast<int>(node.outputBuffers.size());
        // A single output is passed directly as its channel pointers; several go through
        // outputPtrs. Exactly one of out and outs is set, and code below uses a non-null out as
        // the sign of a single output.
        if (step.outputs == 1)
            step.out = node.outputBuffers[0].ch;
        else
            step.outs = node.outputPtrs.data();
        step.summed = summed;
        g.runs.push_back(step);
    }
    // Without a summed output port, the output node reads its source's buffer directly, so
    // comparing pointers is enough to see whether the last module writes that very buffer, and
    // whether it reads the graph's input buffer.
    if (!g.runs.empty() && !g.outputSummed && g.outputPorts) {
        const detail::RunStep& last = g.runs.back();
        g.lastRunFeedsOutput = last.out && g.outputPorts->ports[0] == last.out;
        const float* const* input = g.nodes[g.inputNode].outputBuffers[0].ch;
        for (const float* const* port : last.in->ports)
            g.lastRunReadsInput = g.lastRunReadsInput || port == input;
    }
    // Needs the finished tap list; compile therefore calls listRuns after all taps are added.
    for (const detail::MeterTap& tap : g.taps)
        if (tap.kind == detail::TapKind::ModuleMeter)
            g.moduleTaps.push_back({g.nodes[tap.node].module.get(), tap.meter, tap.slot});
    g.inputChannels = g.nodes[g.inputNode].outputBuffers[0].ch;
    // Also true when there are no module runs, as with an input wired straight to the output.
    g.plainRuns = std::all_of(g.runs.begin(), g.runs.end(),
                              [](const detail::RunStep& r) { return r.out && !r.summed; });
    g.controlWork = !g.parameters.empty() || !g.routes.empty() || g.sidechainNode >= 0;
}

}  // namespace

// Builds the graph apart from the running one and hands it over only when complete. A fault leaves
// as a ProjectError, and the unfinished graph is freed on the way out.
std::unique_ptr<detail::Graph> Engine::compile(const Project& project, double rate) {
    auto graph = std::make_unique<Graph>();
    Graph& g = *graph;
    // Entry n is the share of a smoothing distance left after n samples, with a time constant of
    // 0.02 seconds: at 48000 Hz that is 960 samples. Entry 0 is 1, so a run of no samples moves
    // nothing.
    for (int n = 0; n <= detail::kMaxRun; ++n)
        g.coefs[static_cast<size_t>(n)] =
            static_cast<float>(std::exp(-static_cast<double>(n) / (0.02 * rate)));
    g.coef = g.coefs[detail::kMaxRun];

    detail::NodeIds ids;
    g.nodes.reserve(project.nodes.size());
    for (size_t i = 0; i < project.nodes.size(); ++i) {
        g.nodes.push_back(makeNode(g, project.nodes[i], i, project.dir, lookup_));
        // The map index equals the position in g.nodes because each project node adds exactly one
        // entry, in order.
        ids.insert({project.nodes[i].id, static_cast<int>(i)});
    }
    // Taken in a pass of its own, once all nodes stand in their final place.
    for (Node& node : g.nodes)
        for (detail::StereoBuffer& out : node.outputBuffers) node.outputPtrs.push_back(out.ch);

    // These two checks must come before the run order is chosen, which uses the output index
    // unchecked.
    if (g.inputNode < 0) fail("$.graph.nodes", "missing a node of type 'input'");
    if (g.outputNode < 0) fail("$.graph.nodes", "missing a node of type 'output'");

    std::vector<std::vector<int>> successors(g.nodes.size());
    std::vector<int> inDegree(g.nodes.size(), 0);
    wireConnections(g, project, ids, successors, inDegree);
    // The sort takes the in-degrees by value and counts down its own copy.
    chooseRunOrder(g, topologicalOrder(g, successors, inDegree));

    // The three stages depend on this order: starting values need the bindings, and prepareNode
    // below needs both the values and the modulation marks. Binding faults are therefore reported
    // ahead of route faults.
    detail::compileBindings(g, project, ids);
    detail::applyStartingValues(g, project, values_.get(), kMaxControls);
    detail::compileRoutes(g, project, ids);

    alignAndPrepare(g, rate, memoryLimit_);

    // Every check has passed: only now may the meter slot table change.
    static constexpr std::pair<const char*, detail::TapKind> kPeaks[] = {
        {"in.peak", detail::TapKind::InputPeak},
        {"in.peakL", detail::TapKind::InputPeakLeft},
        {"in.peakR", detail::TapKind::InputPeakRight},
        {"out.peak", detail::TapKind::OutputPeak},
        {"out.peakL", detail::TapKind::OutputPeakLeft},
        {"out.peakR", detail::TapKind::OutputPeakRight},
    };
    for (const auto& [name, kind] : kPeaks) {
        const int slot = meterSlotFor(name, true);
        // A negative slot means that this meter gets no tap, and the graph compiles all the same.
        if (slot >= 0) g.taps.push_back(detail::MeterTap{slot, kind, -1, 0});
    }
    // Walks the run order, so modules that do not run take up no meter slots.
    for (int n : g.order) {
        const Node& node = g.nodes[n];
        if (!node.type) continue;
        for (size_t m = 0; m < node.type->meters.size(); ++m) {
            const int slot = meterSlotFor(node.id + "." + node.type->meters[m], false);
            if (slot >= 0)
                g.taps.push_back(
                    detail::MeterTap{slot, detail::TapKind::ModuleMeter, n, static_cast<int>(m)});
        }
    }
    listRuns(g);
    // Every peak word first points at a spare one, so a peak without a slot can still be written.
    // The address lies inside the Graph, which must stay where it is.
    g.peakWords.fill(&g.unusedPeak);
    // Peaks with a slot write straight into the engine's own meter values, so the graph must not
    // be used after the engine is gone.
    for (const detail::MeterTap& tap : g.taps)
        if (tap.kind != detail::TapKind::ModuleMeter)
            g.peakWords[static_cast<size_t>(tap.kind) - 1] =
                &meterValues_[static_cast<size_t>(tap.slot)];
    return graph;
}

}  // namespace orvane
