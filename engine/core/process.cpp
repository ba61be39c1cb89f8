// Block processing on the audio thread: graph hand-over, the two rings, note
// delivery, controls, routes, smoothing, node runs and meters. Nothing here
// allocates, frees, locks or waits.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/bindings.h"
#include "engine/core/denormal_guard.h"
#include "engine/core/engine.h"
#include "engine/dsp/math.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Copies `frames` samples, or writes zeros when the source is null; every
// sample that is not a finite number is read as 0. Host audio enters the
// graph only through here, so no module ever receives such a sample from it.
void copyFinite(float* dst, const float* src, int frames) {
    if (!src) {
        std::fill(dst, dst + frames, 0.0f);
        return;
    }
    for (int i = 0; i < frames; ++i) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(src[i]);
        const bool finite = (bits & 0x7f800000u) != 0x7f800000u;
        dst[i] = finite ? src[i] : 0.0f;
    }
}

// Raises `peak` to the largest absolute sample; samples that are not numbers
// are ignored.
void raisePeak(float& peak, const float* x, int frames) {
    int i = 0;
    float m = peak;
#if defined(__SSE2__)
    // maxps(a, b) yields b when either lane is not a number.
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 m0 = _mm_set1_ps(m);
    __m128 m1 = m0;
    for (; i + 8 <= frames; i += 8) {
        m0 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(x + i), absMask), m0);
        m1 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(x + i + 4), absMask), m1);
    }
    float lanes[4];
    _mm_storeu_ps(lanes, _mm_max_ps(m0, m1));
    for (float lane : lanes) m = lane > m ? lane : m;
#endif
    for (; i < frames; ++i) {
        const float a = std::fabs(x[i]);
        m = a > m ? a : m;
    }
    peak = m;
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
                g.nodes[c.node].settling = true;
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

void Engine::process(const float* const* input, int inputChannels, float* const* output,
                     int outputChannels, int frames, const NoteEvent* events, int eventCount,
                     const float* const* sidechain, int sidechainChannels) {
    detail::DenormalGuard guard;
    adoptPending();
    drainChanges();
    drainEvents();
    if (!graph_) {
        if (output && outputChannels > 0 && frames > 0)
            for (int c = 0; c < outputChannels; ++c)
                if (output[c]) std::fill(output[c], output[c] + frames, 0.0f);
        return;
    }
    Graph& g = *graph_;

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

    inPeakL_ = inPeakR_ = outPeakL_ = outPeakR_ = 0.0f;
    const int count = events && eventCount > 0 ? eventCount : 0;
    int next = 0;
    for (int s = 0; s < frames; s += detail::kMaxRun) {
        const int n = std::min(detail::kMaxRun, frames - s);
        const bool last = s + n >= frames;
        for (; next < count; ++next) {
            const NoteEvent& e = events[next];
            if (!last && e.offset >= s + n) break;
            const long long at = static_cast<long long>(e.offset) - s;
            deliver(g, e, static_cast<int>(std::clamp<long long>(at, 0, n - 1)));
        }
        runSubBlock(g, s, n, input, inputChannels, output, outputChannels, sidechain,
                    sidechainChannels);
    }
    writeMeters(g);
}

void Engine::runSubBlock(Graph& g, int s, int n, const float* const* input, int inputChannels,
                         float* const* output, int outputChannels, const float* const* sidechain,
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
            g.nodes[b.node].settling = true;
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
            g.nodes[b.node].settling = true;
        }
    }

    // Host input into the input node; a mono input feeds both channels.
    {
        detail::StereoBuffer& buf = g.nodes[g.inputNode].outputBuffers[0];
        const float* l = nullptr;
        const float* r = nullptr;
        if (input) {
            if (inputChannels >= 1 && input[0]) l = input[0] + s;
            if (inputChannels >= 2 && input[1])
                r = input[1] + s;
            else
                r = l;
        }
        copyFinite(buf.ch[0], l, n);
        copyFinite(buf.ch[1], r, n);
        raisePeak(inPeakL_, buf.ch[0], n);
        raisePeak(inPeakR_, buf.ch[1], n);
    }
    if (g.sidechainNode >= 0) {
        detail::StereoBuffer& buf = g.nodes[g.sidechainNode].outputBuffers[0];
        const float* l = nullptr;
        const float* r = nullptr;
        if (sidechain && sidechainChannels > 0) {
            l = sidechain[0] ? sidechain[0] + s : nullptr;
            r = sidechainChannels >= 2 && sidechain[1] ? sidechain[1] + s : l;
        }
        copyFinite(buf.ch[0], l, n);
        copyFinite(buf.ch[1], r, n);
    }

    for (int index : g.order) {
        Node& node = g.nodes[index];
        if (node.isInput || node.isSidechain) continue;

        // Settled settings (target reached, not dirty, not modulated) need no
        // work; `settling` says whether any setting of the node is otherwise.
        if (node.settling) {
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
        }

        // Unconnected and single undelayed ports were resolved when compiling;
        // the others are summed here, with their alignment delays.
        const PortInputs& in = node.portView;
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

        if (node.isOutput) {
            const float* l = in.ports[0][0];
            const float* r = in.ports[0][1];
            raisePeak(outPeakL_, l, n);
            raisePeak(outPeakR_, r, n);
            if (!output || outputChannels <= 0) continue;
            if (outputChannels == 1) {
                if (output[0])
                    for (int i = 0; i < n; ++i) output[0][s + i] = (l[i] + r[i]) * 0.5f;
                continue;
            }
            if (output[0]) std::memcpy(output[0] + s, l, sizeof(float) * static_cast<size_t>(n));
            if (output[1]) std::memcpy(output[1] + s, r, sizeof(float) * static_cast<size_t>(n));
            for (int c = 2; c < outputChannels; ++c)
                if (output[c]) std::fill(output[c] + s, output[c] + s + n, 0.0f);
            continue;
        }

        if (node.outputBuffers.size() == 1)
            node.module->process(in, node.outputBuffers[0].ch, n);
        else
            node.module->processOutputs(in, node.outputPtrs.data(),
                                        static_cast<int>(node.outputPtrs.size()), n);
    }
}

void Engine::writeMeters(const Graph& g) {
    for (const detail::MeterTap& tap : g.taps) {
        std::atomic<std::uint32_t>& word = meterValues_[tap.slot];
        float v = 0.0f;
        switch (tap.kind) {
            case detail::TapKind::ModuleMeter:
                word.store(std::bit_cast<std::uint32_t>(g.nodes[tap.node].module->meter(tap.meter)),
                           std::memory_order_relaxed);
                continue;
            case detail::TapKind::InputPeakLeft:
                v = inPeakL_;
                break;
            case detail::TapKind::InputPeakRight:
                v = inPeakR_;
                break;
            case detail::TapKind::InputPeak:
                v = std::max(inPeakL_, inPeakR_);
                break;
            case detail::TapKind::OutputPeakLeft:
                v = outPeakL_;
                break;
            case detail::TapKind::OutputPeakRight:
                v = outPeakR_;
                break;
            case detail::TapKind::OutputPeak:
                v = std::max(outPeakL_, outPeakR_);
                break;
        }
        // Peaks are held until read: store only a larger value.
        if (v > std::bit_cast<float>(word.load(std::memory_order_relaxed)))
            word.store(std::bit_cast<std::uint32_t>(v), std::memory_order_relaxed);
    }
}

}  // namespace orvane
