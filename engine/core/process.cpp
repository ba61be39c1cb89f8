// Block processing on the audio thread: graph hand-over, the two rings, note
// delivery, controls, routes, smoothing, node runs and meters. Nothing here
// allocates, frees, locks or waits.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/bindings.h"
#include "engine/core/denormal_guard.h"
#include "engine/core/engine.h"
#include "engine/dsp/math.h"
#include "engine/dsp/sample_scan.h"

namespace orvane {
namespace {

using detail::Graph;
using detail::Node;
using detail::ParamState;

float clamp01(float x) {
    if (!(x > 0.0f)) return 0.0f;
    return x > 1.0f ? 1.0f : x;
}

// The value a modulated setting receives: its smoothed value moved by the sum
// of its route contributions, on a log or linear scale of its range.
float modulatedSetting(const ParamState& st) {
    const float lo = st.min;
    const float hi = st.max;
    float v;
    if (st.log) {
        const float p = std::log(std::max(st.current, lo) / lo) / std::log(hi / lo) + st.modOffset;
        v = lo * std::pow(hi / lo, clamp01(p));
    } else {
        const float p = hi > lo ? (st.current - lo) / (hi - lo) + st.modOffset : 0.0f;
        v = lo + (hi - lo) * clamp01(p);
    }
    if (st.stepped) v = static_cast<float>(dsp::roundHalfAway(v));
    return std::clamp(v, lo, hi);
}

// Moves the node's settings one run toward their targets and hands the module
// those that moved; answers whether any still needs work in the next run.
[[gnu::noinline]] bool settle(Node& node, float coef) {
    bool settling = false;
    for (size_t i = 0; i < node.states.size(); ++i) {
        ParamState& st = node.states[i];
        if (st.current != st.target) {
            const float x = st.target + (st.current - st.target) * coef;
            const float tolerance = 0.00001f * std::max(std::fabs(st.target), 1.0f);
            st.current = std::fabs(x - st.target) <= tolerance ? st.target : x;
            st.dirty = true;
        }
        if (st.modulated) {
            node.module->setParam(static_cast<int>(i), modulatedSetting(st));
            st.dirty = false;
        } else if (st.dirty) {
            node.module->setParam(static_cast<int>(i), st.current);
            st.dirty = false;
        }
        settling = settling || st.modulated || st.current != st.target;
    }
    node.settling = settling;
    return settling;
}

// Settles every listed node, keeping in the list those that still move.
[[gnu::noinline]] void settleListed(Graph& g, float coef) {
    size_t kept = 0;
    for (Node* node : g.settlingNodes)
        if (settle(*node, coef)) g.settlingNodes[kept++] = node;
    g.settlingNodes.resize(kept);
}

// Delays one connection's signal through its ring into `out`.
void runDelay(detail::AlignmentDelay& d, const float* const* src, float* const* out, int frames) {
    const float* in[2] = {src[0], src[1]};
    std::vector<float>* ring[2] = {&d.left, &d.right};
    for (int c = 0; c < 2; ++c) {
        float* r = ring[c]->data();
        int w = d.pos;
        for (int i = 0; i < frames; ++i) {
            r[w] = in[c][i];
            int read = w - d.delay;
            if (read < 0) read += d.size;
            out[c][i] = r[read];
            if (++w == d.size) w = 0;
        }
    }
    d.pos = (d.pos + frames) % d.size;
}

// Sums the connections of the node's summed ports into its input buffers, each
// through its alignment delay when it has one.
[[gnu::noinline]] void sumPorts(Graph& g, Node& node, int n) {
    for (size_t p = 0; node.summedPorts >> p; ++p) {
        if (!((node.summedPorts >> p) & 1u)) continue;
        auto& conns = node.inputs[p];
        detail::StereoBuffer& sum = node.inputBuffers[p];
        for (size_t k = 0; k < conns.size(); ++k) {
            detail::Conn& c = conns[k];
            const float* const* src = g.nodes[c.node].outputBuffers[c.port].ch;
            if (c.delay) {
                runDelay(*c.delay, src, g.scratch.ch, n);
                src = g.scratch.ch;
            }
            for (int ch = 0; ch < 2; ++ch) {
                if (k == 0)
                    std::memcpy(sum.ch[ch], src[ch], sizeof(float) * static_cast<size_t>(n));
                else
                    for (int i = 0; i < n; ++i) sum.ch[ch][i] += src[ch][i];
            }
        }
    }
}

}  // namespace

void Engine::adoptPending() noexcept {
    std::unique_ptr<Graph> taken = pending_.take();
    if (!taken) return;
    if (graph_) retired_.push(std::move(graph_));
    graph_ = std::move(taken);
}

void Engine::drainChanges() noexcept {
    const std::uint32_t head = changeHead_.load(std::memory_order_acquire);
    std::uint32_t tail = changeTail_.load(std::memory_order_relaxed);
    if (!graph_) {
        changeTail_.store(head, std::memory_order_release);
        return;
    }
    Graph& g = *graph_;
    while (tail != head) {
        const ParamChange& c = changes_[tail % kChangeRing];
        if (c.generation == g.generation && c.node >= 0 &&
            c.node < static_cast<int>(g.nodes.size())) {
            auto& states = g.nodes[c.node].states;
            if (c.param >= 0 && c.param < static_cast<int>(states.size())) {
                ParamState& st = states[c.param];
                st.target = c.value;
                if (st.stepped) st.current = c.value;
                st.dirty = true;
                detail::markSettling(g, g.nodes[c.node]);
            }
        }
        changeTail_.store(++tail, std::memory_order_release);
    }
}

void Engine::drainEvents() {
    const std::uint32_t head = eventHead_.load(std::memory_order_acquire);
    std::uint32_t tail = eventTail_.load(std::memory_order_relaxed);
    if (!graph_) {
        eventTail_.store(head, std::memory_order_release);
        return;
    }
    // The tail passes each event before it is delivered, so an event whose
    // delivery throws is not delivered again by the next call.
    while (tail != head) {
        const NoteEvent event = events_[tail % kEventRing];
        eventTail_.store(++tail, std::memory_order_release);
        deliver(*graph_, event, 0);
    }
}

void Engine::deliver(Graph& g, const NoteEvent& e, int offset) {
    // Values that are not numbers never reach a module: such events are dropped
    // (a sustain value that is not a number reads as pedal up).
    auto each = [&](auto&& call) {
        for (int n : g.noteReceivers) call(*g.nodes[n].module);
    };
    switch (e.type) {
        case 0:
            if (e.note < 0 || e.note > 127 || std::isnan(e.value)) return;
            heldOffs_[e.note] = false;
            each([&](Module& m) { m.noteOn(e.note, std::clamp(e.value, 0.0f, 1.0f), offset); });
            return;
        case 1:
            if (e.note < 0 || e.note > 127) return;
            if (sustain_) {
                heldOffs_[e.note] = true;
                return;
            }
            each([&](Module& m) { m.noteOff(e.note, offset); });
            return;
        case 2:
            if (std::isnan(e.value)) return;
            each([&](Module& m) { m.pitchBend(std::clamp(e.value, -1.0f, 1.0f)); });
            return;
        case 3:
            if (std::isnan(e.value)) return;
            each([&](Module& m) { m.modWheel(std::clamp(e.value, 0.0f, 1.0f)); });
            return;
        case 4: {
            const bool down = e.value >= 0.5f;
            if (sustain_ && !down) {
                for (int note = 0; note < 128; ++note) {
                    if (!heldOffs_[note]) continue;
                    heldOffs_[note] = false;
                    each([&](Module& m) { m.noteOff(note, offset); });
                }
            }
            sustain_ = down;
            return;
        }
        case 5:
            sustain_ = false;
            heldOffs_.fill(false);
            each([&](Module& m) { m.allNotesOff(); });
            return;
        default:
            return;
    }
}

namespace {

bool overlaps(const float* a, const float* b, int frames) {
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    const auto bytes = sizeof(float) * static_cast<std::uintptr_t>(frames);
    return x < y + bytes && y < x + bytes;
}

}  // namespace

[[gnu::always_inline]] inline bool Engine::writesOutputDirectly(const Graph& g,
                                                                const float* const* input,
                                                                int inputChannels,
                                                                float* const* output,
                                                                int outputChannels, int frames) {
    // A stereo host output whose channels are apart takes the last run's output
    // as the module writes it. That run must not read what it writes: when it
    // reads the host input in place, the host's buffers must not share memory.
    if (!g.lastRunFeedsOutput || outputChannels != 2 || !output || !output[0] || !output[1])
        return false;
    if (overlaps(output[0], output[1], frames)) return false;
    if (g.lastRunReadsInput && input)
        for (int c = 0; c < std::min(inputChannels, 2); ++c)
            if (input[c] &&
                (overlaps(input[c], output[0], frames) || overlaps(input[c], output[1], frames)))
                return false;
    return true;
}

[[gnu::always_inline]] inline void Engine::takeInput(const float* const* input, int inputChannels,
                                                     int start, int frames) {
    // A mono input feeds both channels.
    const float* l = nullptr;
    const float* r = nullptr;
    if (input) {
        if (inputChannels >= 1 && input[0]) l = input[0] + start;
        if (inputChannels >= 2 && input[1])
            r = input[1] + start;
        else
            r = l;
    }
    // Finite host input is read where it lies: the scan that raises the peaks
    // also answers whether it needs scrubbing. An in-place host's output
    // overwrites a run's frames only after every module has read them.
    if (l && r) {
        const float* from[2] = {l, r};
        if (dsp::raisePeakIfFinite(from, frames, inPeakL_, inPeakR_)) {
            inputAt_[0] = l;
            inputAt_[1] = r;
            return;
        }
    }
    float* to[2] = {inputSpan_.get(), inputSpan_.get() + kInputSpan};
    const float* from[2] = {l, r};
    dsp::copyFinite(to, from, frames, inPeakL_, inPeakR_);
    inputAt_[0] = to[0];
    inputAt_[1] = to[1];
}

void Engine::steerRun(Graph& g, int s, int n, const float* const* sidechain,
                      int sidechainChannels) {
    const size_t controls = g.parameters.size();
    const float coef = g.coefs[static_cast<size_t>(n)];

    // Controls that moved drive their bindings; modulated controls are smoothed.
    for (size_t i = 0; i < controls; ++i) {
        const double v = i < static_cast<size_t>(kMaxControls)
                             ? values_[i].load(std::memory_order_relaxed)
                             : g.appliedValues[i];
        if (g.controlModulated[i]) {
            double& y = g.smoothedValues[i];
            y = g.parameters[i].labels.empty() ? v + (y - v) * static_cast<double>(coef) : v;
            continue;
        }
        if (v == g.appliedValues[i]) continue;
        g.appliedValues[i] = v;
        for (const detail::Binding& b : g.bindings[i]) {
            ParamState& st = g.nodes[b.node].states[b.param];
            st.target = detail::bindingValue(b, v);
            if (st.stepped) st.current = st.target;
            st.dirty = true;
            detail::markSettling(g, g.nodes[b.node]);
        }
    }

    // Route contributions of this sub-block: what the modulators' last runs left.
    if (!g.routes.empty()) {
        std::fill(g.controlMod.begin(), g.controlMod.end(), 0.0f);
        for (const detail::ModRoute& r : g.routes)
            if (r.control < 0) g.nodes[r.node].states[r.param].modOffset = 0.0f;
        for (const detail::ModRoute& r : g.routes) {
            float c = g.nodes[r.source].module->control() * r.amount;
            if (!std::isfinite(c)) c = 0.0f;
            if (r.control >= 0)
                g.controlMod[r.control] += c;
            else
                g.nodes[r.node].states[r.param].modOffset += c;
        }
    }

    // Modulated controls drive their bindings in every sub-block.
    for (size_t i = 0; i < controls; ++i) {
        if (!g.controlModulated[i]) continue;
        const double v =
            detail::modulatedControlValue(g.parameters[i], g.smoothedValues[i], g.controlMod[i]);
        for (const detail::Binding& b : g.bindings[i]) {
            ParamState& st = g.nodes[b.node].states[b.param];
            st.target = st.current = detail::bindingValue(b, v);
            st.dirty = true;
            detail::markSettling(g, g.nodes[b.node]);
        }
    }

    if (g.sidechainNode >= 0) {
        detail::StereoBuffer& buf = g.nodes[g.sidechainNode].outputBuffers[0];
        const float* l = nullptr;
        const float* r = nullptr;
        if (sidechain && sidechainChannels > 0) {
            l = sidechain[0] ? sidechain[0] + s : nullptr;
            r = sidechainChannels >= 2 && sidechain[1] ? sidechain[1] + s : l;
        }
        dsp::copyFinite(buf.ch[0], l, n);
        dsp::copyFinite(buf.ch[1], r, n);
    }

    // Settings first: a module's settings reach it before any module runs, and
    // no module reads another's settings.
    if (!g.settlingNodes.empty()) settleListed(g, coef);
}

[[gnu::always_inline]] inline void Engine::runModules(Graph& g, int s, int n, bool direct,
                                                      float* const* output, int outputChannels) {
    // Unconnected and single undelayed ports were resolved when compiling;
    // summed ports are made here, with their alignment delays.
    const detail::RunStep* step = g.runs.data();
    const detail::RunStep* const end = step + g.runs.size() - (direct ? 1 : 0);
    if (g.plainRuns) {
        // A chain of modules with one output each and nothing to sum.
        for (; step != end; ++step) step->module->process(*step->in, step->out, n);
    } else {
        for (; step != end; ++step) {
            if (step->summed) sumPorts(g, *step->summed, n);
            if (step->out)
                step->module->process(*step->in, step->out, n);
            else
                step->module->processOutputs(*step->in, step->outs, step->outputs, n);
        }
    }
    if (direct) {
        // The last run writes straight into the host output; the span raises its peaks.
        if (step->summed) sumPorts(g, *step->summed, n);
        float* const out[2] = {output[0] + s, output[1] + s};
        step->module->process(*step->in, out, n);
        return;
    }
    if (g.outputSummed) sumPorts(g, *g.outputSummed, n);
    writeOutput(g.outputPorts->ports[0][0], g.outputPorts->ports[0][1], s, n, output,
                outputChannels);
}

[[gnu::always_inline]] inline void Engine::writeMeters(const Graph& g) {
    if (!g.moduleTaps.empty()) writeModuleMeters(g);
    // The block's peaks by kind: input left and right, output left and right
    // in one vector, each beside the word it raises, and the larger of each
    // pair beside theirs. Each is held until read: a word takes only a larger
    // value, and most blocks store nothing.
    const auto& w = g.peakWords;
    auto held = [](const std::atomic<std::uint32_t>* word) {
        return std::bit_cast<float>(word->load(std::memory_order_relaxed));
    };
    const dsp::Float4 sides = dsp::peakValues(inPeakL_, inPeakR_, outPeakL_, outPeakR_);
    const dsp::Float4 swapped = __builtin_shuffle(sides, dsp::Int4{1, 0, 3, 2});
    const dsp::Float4 both = sides > swapped ? sides : swapped;
    const dsp::Float4 heldSides = {held(w[0]), held(w[1]), held(w[3]), held(w[4])};
    const dsp::Float4 heldBoth = {held(w[2]), held(w[2]), held(w[5]), held(w[5])};
    const dsp::Int4 up = (sides > heldSides) | (both > heldBoth);
    if (!dsp::anyLane(up)) return;
    const float peaks[6] = {sides[0], sides[1], both[0], sides[2], sides[3], both[2]};
    for (size_t k = 0; k < 6; ++k)
        if (peaks[k] > held(w[k]))
            w[k]->store(std::bit_cast<std::uint32_t>(peaks[k]), std::memory_order_relaxed);
}

void Engine::process(const float* const* input, int inputChannels, float* const* output,
                     int outputChannels, int frames, const NoteEvent* events, int eventCount,
                     const float* const* sidechain, int sidechainChannels) {
    detail::DenormalGuard guard;
    adoptPending();
    // The rings are looked at here: most blocks find both empty.
    if (changeHead_.load(std::memory_order_acquire) != changeTail_.load(std::memory_order_relaxed))
        drainChanges();
    if (eventHead_.load(std::memory_order_acquire) != eventTail_.load(std::memory_order_relaxed))
        drainEvents();
    if (!graph_) {
        if (output && outputChannels > 0 && frames > 0)
            for (int c = 0; c < outputChannels; ++c)
                if (output[c]) std::fill(output[c], output[c] + frames, 0.0f);
        return;
    }
    Graph& g = *graph_;
    // A tempo that is not a number differs from itself: it is passed on every block.
    if (tempo_.load(std::memory_order_relaxed) != g.tempo ||
        transportSerial_.load(std::memory_order_acquire) != g.transportSerial)
        passTransport(g);

    // The peaks cover the whole block: raised run by run while the samples pass,
    // folded once when the meters are written.
    inPeakL_.clear();
    inPeakR_.clear();
    outPeakL_.clear();
    outPeakR_.clear();
    const int count = events && eventCount > 0 ? eventCount : 0;
    const bool direct =
        writesOutputDirectly(g, input, inputChannels, output, outputChannels, frames);
    if (frames > 0 && frames <= detail::kMaxRun) {
        // A block of one run delivers every event in it.
        takeInput(input, inputChannels, 0, frames);
        for (int k = 0; k < count; ++k)
            deliver(g, events[k], std::clamp(events[k].offset, 0, frames - 1));
        runOne(g, 0, frames, 0, direct, output, outputChannels, sidechain, sidechainChannels);
        raiseOutputPeaks(direct, output, 0, frames);
    } else {
        runSpans(g, HostBlock{input, inputChannels, output, outputChannels, frames, events, count,
                              sidechain, sidechainChannels, direct});
    }
    writeMeters(g);
}

void Engine::runSpans(Graph& g, const HostBlock& b) {
    // The host input enters a span of whole runs at a time, in one pass.
    int next = 0;
    for (int span = 0; span < b.frames; span += kInputSpan) {
        const int spanFrames = std::min(kInputSpan, b.frames - span);
        takeInput(b.input, b.inputChannels, span, spanFrames);
        for (int s = span; s < span + spanFrames; s += detail::kMaxRun) {
            const int n = std::min(detail::kMaxRun, b.frames - s);
            const bool last = s + n >= b.frames;
            for (; next < b.eventCount; ++next) {
                const NoteEvent& e = b.events[next];
                if (!last && e.offset >= s + n) break;
                const long long at = static_cast<long long>(e.offset) - s;
                deliver(g, e, static_cast<int>(std::clamp<long long>(at, 0, n - 1)));
            }
            runOne(g, s, n, span, b.direct, b.output, b.outputChannels, b.sidechain,
                   b.sidechainChannels);
        }
        raiseOutputPeaks(b.direct, b.output, span, spanFrames);
    }
}

[[gnu::always_inline]] inline void Engine::runOne(Graph& g, int s, int n, int span, bool direct,
                                                  float* const* output, int outputChannels,
                                                  const float* const* sidechain,
                                                  int sidechainChannels) {
    if (g.controlWork || !g.settlingNodes.empty()) steerRun(g, s, n, sidechain, sidechainChannels);
    // The input node's output is this run of the host input as the span took
    // it: its channel pointers point there, so the run needs no copy. Nothing
    // writes through them (the input node has no module).
    float** in = g.inputChannels;
    in[0] = const_cast<float*>(inputAt_[0] + (s - span));
    in[1] = const_cast<float*>(inputAt_[1] + (s - span));
    runModules(g, s, n, direct, output, outputChannels);
}

[[gnu::always_inline]] inline void Engine::raiseOutputPeaks(bool direct, float* const* output,
                                                            int span, int frames) {
    // When the last runs wrote the host output themselves: its peaks in one
    // pass, or in a second one that skips NaN when the output is not all finite.
    if (!direct) return;
    const float* written[2] = {output[0] + span, output[1] + span};
    if (!dsp::raisePeakIfFinite(written, frames, outPeakL_, outPeakR_))
        dsp::raisePeak(outPeakL_, outPeakR_, written, frames);
}

void Engine::passTransport(Graph& g) {
    const double tempo = tempo_.load(std::memory_order_relaxed);
    if (tempo != g.tempo) {
        g.tempo = tempo;
        for (int n : g.order)
            if (g.nodes[n].module) g.nodes[n].module->setTempo(tempo);
    }
    const std::uint32_t serial = transportSerial_.load(std::memory_order_acquire);
    if (serial != g.transportSerial) {
        g.transportSerial = serial;
        const double position = position_.load(std::memory_order_relaxed);
        const bool playing = playing_.load(std::memory_order_relaxed);
        for (int n : g.order)
            if (g.nodes[n].module) g.nodes[n].module->setPosition(position, playing);
    }
}

void Engine::writeOutput(const float* l, const float* r, int s, int n, float* const* output,
                         int outputChannels) {
    const int channels = output ? outputChannels : 0;
    if (channels >= 2) {
        // The left and the right go out as they are, raising the peaks on the way.
        const float* sides[2] = {l, r};
        if (output[0] && output[1]) {
            float* const outs[2] = {output[0] + s, output[1] + s};
            dsp::copyRaisingPeak(outs, sides, n, outPeakL_, outPeakR_);
        } else {
            dsp::PeakLanes* peaks[2] = {&outPeakL_, &outPeakR_};
            for (int c = 0; c < 2; ++c) {
                if (output[c])
                    dsp::copyRaisingPeak(output[c] + s, sides[c], n, *peaks[c]);
                else
                    dsp::raisePeak(*peaks[c], sides[c], n);
            }
        }
        for (int c = 2; c < channels; ++c)
            if (output[c]) std::fill(output[c] + s, output[c] + s + n, 0.0f);
        return;
    }
    dsp::raisePeak(outPeakL_, l, n);
    dsp::raisePeak(outPeakR_, r, n);
    if (channels == 1 && output[0])
        for (int i = 0; i < n; ++i) output[0][s + i] = (l[i] + r[i]) * 0.5f;
}

void Engine::writeModuleMeters(const Graph& g) {
    for (const detail::ModuleTap& tap : g.moduleTaps)
        meterValues_[tap.slot].store(std::bit_cast<std::uint32_t>(tap.module->meter(tap.meter)),
                                     std::memory_order_relaxed);
}

}  // namespace orvane
