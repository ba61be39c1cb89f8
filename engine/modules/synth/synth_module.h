// The synth: the built-in instrument module, generic over its oscillator section.
//
// built() makes the synth's setting table once per process (313 settings: the global
// sections, the oscillator section, then the 16 matrix slots), with the index records
// through which the voice code finds every setting, the matrix destinations and the
// scales by which the matrix moves each plain setting.
//
// An instance owns 32 voices, made with everything they will need when the instance is
// made. Per block it decodes the block's settings, runs the global LFOs, computes each
// active voice's modulated settings (the matrix, once per block, ramped linearly across
// it), then renders the voices up to each queued note event and applies the event at
// its frame offset. A voice renders in runs of up to 32 frames: it glides its pitch and
// steps its envelopes frame by frame, then the oscillator section, the filters and the
// output stage each take the whole run in turn.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/memory_need.h"
#include "engine/core/module.h"
#include "engine/dsp/approach.h"
#include "engine/dsp/math.h"
#include "engine/modules/synth/divisions.h"
#include "engine/modules/synth/envelope.h"
#include "engine/modules/synth/held_notes.h"
#include "engine/modules/synth/lfo.h"
#include "engine/modules/synth/modulation_table.h"
#include "engine/modules/synth/noise.h"
#include "engine/modules/synth/note_queue.h"
#include "engine/modules/synth/params.h"
#include "engine/modules/synth/shared.h"
#include "engine/modules/synth/voice_context.h"
#include "engine/modules/synth/voice_filter.h"

namespace orvane::modules::synth {

template <class Oscillators>
class SynthModule final : public Module {
public:
    static constexpr int kVoices = 32;
    static constexpr int kSources = 14;  // modulation sources, "off" included

    struct Built {
        std::vector<ParamDesc> params;  // all settings, by index
        Shared shared;
        Oscillators oscillators;        // prototype that every instance copies
        std::vector<int> destinations;  // matrix "dest" choice -> setting index (0: -1)
        std::vector<Scale> scales;      // one per plain setting
        int plainCount = 0;             // settings before the matrix
    };

    struct Voice {
        bool active = false;
        bool releasePending = false;  // a note-off waits for a one-shot sample to finish
        int32_t note = -1;
        float velocity = 0.0f;
        float drift = 0.0f;   // semitones, drawn at the trigger
        float random = 0.0f;  // source "random", drawn at the trigger
        uint64_t stamp = 0;   // stamp counter at the latest begin; smaller is older
        double pitch = 60.0;  // gliding pitch, semitones
        double target = 60.0;
        double age = 0.0;  // seconds since the trigger, advanced per block
        std::array<Envelope, 3> envelopes;
        std::array<Lfo, 3> lfos;  // used by the LFOs in "retrigger" mode
        std::vector<float> to;    // modulated plain settings at the end of the block
        std::vector<float> from;  // ... and at its start
        VoiceFilter filter;
        typename Oscillators::Voice osc;
    };

    // The table, built on the first call (concurrent first callers wait for one build)
    // and constant for the life of the process.
    static const Built& built() {
        static const Built b = build();
        return b;
    }

    SynthModule() : shared(built().shared), oscillators(built().oscillators), voices(kVoices) {
        const std::vector<ParamDesc>& params = built().params;
        values.reserve(params.size());
        for (const ParamDesc& p : params) values.push_back(p.defaultValue);
        const auto plain = static_cast<size_t>(built().plainCount);
        for (Voice& v : voices) {
            v.to.assign(plain, 0.0f);
            v.from.assign(plain, 0.0f);
        }
    }

    void prepare(double sampleRate, int maxFrames) override {
        (void)maxFrames;
        // The comb lines of every voice's filters, made once; a node that never
        // runs is never prepared and holds none.
        stateMemoryNeed(kVoices * VoiceFilter::kCombBytes);
        for (Voice& v : voices) v.filter.prepare();
        rate = sampleRate;
        oscillators.prepare(sampleRate);
    }

    void reset() override { allNotesOff(); }

    // Stored as given; an index outside the table is ignored.
    void setParam(int index, float value) override {
        // A value that is not a finite number changes nothing.
        if (!std::isfinite(value)) return;
        if (index >= 0 && index < static_cast<int>(values.size()))
            values[static_cast<size_t>(index)] = value;
    }

    void setTempo(double bpm) override { tempo = bpm; }

    void configure(const nlohmann::json& data, const std::string& projectDir) override {
        oscillators.configure(data, projectDir);
    }

    void noteOn(int note, float velocity, int offset) override {
        queue.noteOn(note, velocity, offset);
    }
    void noteOff(int note, int offset) override { queue.noteOff(note, offset); }
    void pitchBend(float value) override { bend = value; }
    void modWheel(float value) override { wheel = value; }

    void allNotesOff() override {
        for (Voice& v : voices) {
            v.active = false;
            for (Envelope& e : v.envelopes) e.clear();
        }
        held.clear();
        queue.clear();
    }

    void process(const PortInputs& in, float* const* out, int frames) override {
        (void)in;
        const int n = std::max(frames, 0);
        if (n > 0) {
            std::fill(out[0], out[0] + n, 0.0f);
            std::fill(out[1], out[1] + n, 0.0f);
        }
        blockSize = n;
        oscillators.block(values.data(), rate);
        filterBlock = FilterBlock::decode(shared, values.data(), rate);

        for (int i = 0; i < Shared::kLfos; ++i) {
            const LfoIndices& l = shared.lfos[static_cast<size_t>(i)];
            Lfo& lfo = globalLfos[static_cast<size_t>(i)];
            globalLfoOutputs[static_cast<size_t>(i)] =
                lfo.shapeValue(dsp::roundedIn(values[l.shape], 0, 6));
            lfo.advance(lfoHz(i, values[l.rate]) * n / rate, noise);
        }

        decodeRoutes();
        for (Voice& v : voices)
            if (v.active) modulate(v, false);

        int previousEnd = 0;
        queue.forEach([&](const QueuedNote& e) {
            const int end = std::max(std::min(e.offset, n), previousEnd);
            render(out, previousEnd, end);
            if (e.velocity < 0.0f)
                release(e.note);
            else
                start(e.note, e.velocity);
            previousEnd = end;
        });
        queue.clear();
        render(out, previousEnd, n);
    }

    // The value last set for setting `index` (its default before that).
    float value(int index) const { return values[static_cast<size_t>(index)]; }

    // Voice i (0 to 31), for inspection.
    const Voice& voice(int i) const { return voices[static_cast<size_t>(i)]; }

    // The instance's oscillator section: its node data (user tables and zones) comes from
    // configure.
    Oscillators& oscillatorSection() { return oscillators; }

    // The voices that take part in poly allocation: the "voices" choice as a count.
    int polyphony() const {
        static constexpr std::array<int, 10> counts = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32};
        return std::max(counts[static_cast<size_t>(dsp::roundedIn(values[shared.voices], 0, 9))],
                        1);
    }

    // LFO i's rate in Hz: `hz`, or with "sync" on, one cycle per "division" at the tempo.
    double lfoHz(int i, float hz) const {
        const LfoIndices& l = shared.lfos[static_cast<size_t>(i)];
        if (dsp::roundedIn(values[l.sync], 0, 1) != 1) return hz;
        const std::vector<Division>& list = divisions();
        const int last = static_cast<int>(list.size()) - 1;
        return tempo / 60.0 /
               list[static_cast<size_t>(dsp::roundedIn(values[l.division], 0, last))].beats;
    }

    // Modulation source n (numbered as sourceNames()) of voice v, for the current block.
    float source(const Voice& v, int n) const {
        switch (n) {
            case 1:
            case 2:
            case 3: {
                if (n > dsp::roundedIn(values[shared.layoutLfos], 0, Shared::kLfos)) return 0.0f;
                const auto i = static_cast<size_t>(n - 1);
                const LfoIndices& l = shared.lfos[i];
                const float fadeTime = values[l.fade];
                const float fade =
                    fadeTime <= 0.001f
                        ? 1.0f
                        : static_cast<float>(std::min(v.age / static_cast<double>(fadeTime), 1.0));
                const bool retrigger = dsp::roundedIn(values[l.mode], 0, 1) == 1;
                const float shape =
                    retrigger ? v.lfos[i].shapeValue(dsp::roundedIn(values[l.shape], 0, 6))
                              : globalLfoOutputs[i];
                return fade * shape;
            }
            case 4:
            case 5:
            case 6:
                return n - 4 <= dsp::roundedIn(values[shared.layoutEnvelopes], 0, 2)
                           ? v.envelopes[static_cast<size_t>(n - 4)].level
                           : 0.0f;
            case 7:
                return v.velocity;
            case 8:
                return static_cast<float>(std::clamp((v.pitch - 60.0) / 60.0, -1.0, 1.0));
            case 9:
                return wheel;
            case 10:
                return bend;
            case 11:
                return pressure;
            case 12:
                return timbre;
            case 13:
                return v.random;
            default:
                return 0.0f;
        }
    }

    // The voice's modulated settings for the block: the previous block's end becomes
    // its start (a trigger starts without a ramp), the per-voice LFOs move on, the plain
    // values pass through the matrix slots, and the envelope coefficients and the
    // oscillator section's per-voice tables follow.
    void modulate(Voice& v, bool trigger) {
        const Built& b = built();
        if (!trigger) {
            std::swap(v.from, v.to);
            v.age += blockSize / rate;
            const int lfos = dsp::roundedIn(values[shared.layoutLfos], 0, Shared::kLfos);
            for (int i = 0; i < lfos; ++i) {
                const float hz =
                    v.from[static_cast<size_t>(shared.lfos[static_cast<size_t>(i)].rate)];
                v.lfos[static_cast<size_t>(i)].advance(lfoHz(i, hz) * blockSize / rate, noise);
            }
        }
        std::copy_n(values.begin(), b.plainCount, v.to.begin());

        for (int k = 0; k < routeCount; ++k) {
            const Route& route = routes[static_cast<size_t>(k)];
            float m = source(v, route.source) * values[route.amount];
            if (route.via > 0) {
                const float w = source(v, route.via);
                m *= route.via <= 3 ? (w + 1.0f) * 0.5f : w;  // an LFO via reads 0 to 1
            }
            const auto t = static_cast<size_t>(route.target);
            v.to[t] = moveOnScale(b.scales[t], v.to[t], m);
        }

        for (int i = 0; i < Shared::kEnvelopes; ++i) {
            const EnvelopeIndices& e = shared.envelopes[static_cast<size_t>(i)];
            v.envelopes[static_cast<size_t>(i)].setTimes(
                valueAt(v.to, e.attack), valueAt(v.to, e.decay), valueAt(v.to, e.sustain),
                valueAt(v.to, e.release), rate);
        }
        oscillators.voiceBlock(v.osc, v.to.data(), rate);
        if (trigger) v.from = v.to;
    }

private:
    static Built build() {
        Built b;
        Params params;
        b.shared.addSections(params, Oscillators::kEnvDefaults, 1, 2, 1);
        b.oscillators.addParams(params);
        b.plainCount = params.size();
        b.shared.addMatrix(params, b.destinations);
        b.scales = scalesOf(
            std::span<const ParamDesc>(params.list).first(static_cast<size_t>(b.plainCount)));
        b.params = std::move(params.list);
        return b;
    }

    static float valueAt(const std::vector<float>& list, int index) {
        return list[static_cast<size_t>(index)];
    }

    int mode() const { return dsp::roundedIn(values[shared.mode], 0, 2); }

    // The matrix slots in use this block, in slot order, decoded from the plain values
    // once for every voice: none while "layout.matrix" is "off".
    void decodeRoutes() {
        const Built& b = built();
        routeCount = 0;
        if (dsp::roundedIn(values[shared.layoutMatrix], 0, 1) != 1) return;
        const int destinations = static_cast<int>(b.destinations.size());
        for (const SlotIndices& slot : shared.slots) {
            const int src = dsp::roundedIn(values[slot.source], -1, kSources);
            const int d = dsp::roundedIn(values[slot.dest], -1, destinations);
            if (src < 1 || src >= kSources || d < 1 || d >= destinations) continue;
            const int via = dsp::roundedIn(values[slot.via], -1, kSources);
            routes[static_cast<size_t>(routeCount++)] = {src, via >= 1 && via < kSources ? via : 0,
                                                         slot.amount,
                                                         b.destinations[static_cast<size_t>(d)]};
        }
    }

    // A note-on: in poly mode on a free, released or the oldest voice of the first
    // polyphony() voices; in mono and legato modes always on the first voice.
    void start(int note, float velocity) {
        if (mode() > 0) {
            Voice& first = voices[0];
            const bool retrigger = mode() == 1 || !first.active || held.count() == 0;
            held.press(note);
            begin(first, note, velocity, retrigger);
            return;
        }
        const int count = polyphony();
        auto slot = [this](int i) -> Voice& { return voices[static_cast<size_t>(i)]; };
        Voice* chosen = nullptr;
        for (int i = 0; i < count; ++i)  // the voice that plays the note (the latest)
            if (slot(i).active && slot(i).note == note) chosen = &slot(i);
        for (int i = 0; !chosen && i < count; ++i)  // a free voice
            if (!slot(i).active) chosen = &slot(i);
        if (!chosen) {  // the voice in release with the lowest level
            for (int i = 0; i < count; ++i)
                if (inRelease(slot(i)) &&
                    (!chosen || slot(i).envelopes[0].level < chosen->envelopes[0].level))
                    chosen = &slot(i);
        }
        if (!chosen) {  // the oldest voice
            chosen = &slot(0);
            for (int i = 1; i < count; ++i)
                if (slot(i).stamp < chosen->stamp) chosen = &slot(i);
        }
        begin(*chosen, note, velocity, true);
    }

    static bool inRelease(const Voice& v) { return v.envelopes[0].stage == Envelope::kRelease; }

    void begin(Voice& v, int note, float velocity, bool retrigger) {
        const bool wasActive = v.active;
        if (!wasActive) {
            const bool glides = values[shared.glide] > 0.0005f && lastNote >= 0.0;
            v.pitch = glides ? lastNote : static_cast<double>(note);
            v.filter.reset();
        }
        v.target = note;
        v.note = note;
        v.stamp = ++stampCounter;
        v.active = true;
        lastNote = note;
        if (!retrigger) return;  // legato: glide on with envelopes, LFOs and phases kept

        v.releasePending = false;
        v.velocity = velocity;
        v.random = noise.signedDraw();
        v.drift = noise.signedDraw() * values[shared.drift] * 0.12f;
        v.age = 0.0;
        for (int i = 0; i < Shared::kLfos; ++i)
            if (dsp::roundedIn(values[shared.lfos[static_cast<size_t>(i)].mode], 0, 1) == 1)
                v.lfos[static_cast<size_t>(i)].restart(noise);
        modulate(v, true);
        oscillators.start(v.osc, note, velocity, wasActive, noise);
        for (Envelope& e : v.envelopes) e.stage = Envelope::kAttack;  // from where they stand
    }

    // A note-off. In mono and legato modes the voice returns to the newest key still
    // held, without a new attack, and is released with the last key; voices left
    // sounding from poly mode end by their own note-offs, so that none is stuck.
    void release(int note) {
        if (mode() == 0) {
            for (Voice& v : voices) releaseVoice(v, note);
            return;
        }
        for (size_t i = 1; i < voices.size(); ++i) releaseVoice(voices[i], note);
        held.remove(note);
        Voice& first = voices[0];
        if (held.count() > 0 && held.top() >= 0) {
            first.target = held.top();
            first.note = held.top();
            lastNote = held.top();
        } else {
            releaseVoice(first, note);
        }
    }

    // Releases v if it sounds `note`; while a one-shot sample plays, the release waits.
    void releaseVoice(Voice& v, int note) {
        if (!v.active || v.note != note || inRelease(v) || v.releasePending) return;
        if (oscillators.oneShotPlaying(v.osc)) {
            v.releasePending = true;
            return;
        }
        for (Envelope& e : v.envelopes) e.release();
    }

    // Renders frames first to end - 1 of the block for every active voice, and ends the
    // voices that fell silent.
    void render(float* const* out, int first, int end) {
        if (first >= end) return;
        const float bendOffset = bend * values[shared.bend];
        const float glide = values[shared.glide];
        const double glideCoef =
            glide <= 0.0005f ? 1.0 : dsp::approachCoef(static_cast<double>(glide) / 4.6, rate);
        const int envelopes = dsp::roundedIn(values[shared.layoutEnvelopes], 0, 2) + 1;
        float* left = out[0];
        float* right = out[1];

        VoiceRun run;
        // Where each frame lies within the block is the same for every voice: worked
        // out once when the frames make one run (the usual case), else run by run.
        const bool oneRun = end - first <= VoiceRun::kMaxFrames;
        auto placeFrames = [&](int at, int frames) {
            for (int k = 0; k < frames; ++k)
                run.frac[static_cast<size_t>(k)] =
                    static_cast<float>(at + k + 1) / static_cast<float>(blockSize);
        };
        if (oneRun) placeFrames(first, end - first);
        for (Voice& v : voices) {
            if (!v.active) continue;
            run.velocity = v.velocity;
            run.note = v.note;
            run.from = v.from.data();
            run.to = v.to.data();
            // The output level converted once when modulation leaves it still.
            const auto levelAt = static_cast<size_t>(shared.level);
            const bool levelMoves = v.from[levelAt] != v.to[levelAt];
            const float steadyGain = dsp::dbToGain(v.to[levelAt]);
            // Run by run, each stage in turn: pitch and envelopes, oscillators, filters,
            // output.
            for (int at = first; at < end; at += VoiceRun::kMaxFrames) {
                const int frames = std::min(end - at, VoiceRun::kMaxFrames);
                run.frames = frames;
                // The first `frames` of each are set.
                std::array<double, VoiceRun::kMaxFrames> pitch;  // without bend, tune, drift
                std::array<float, VoiceRun::kMaxFrames> amp, envelope2, l, r;
                if (!oneRun) placeFrames(at, frames);
                if (v.pitch == v.target) {  // the glide has arrived and adds nothing
                    std::fill_n(pitch.begin(), frames, v.pitch);
                } else {
                    for (int k = 0; k < frames; ++k) {
                        v.pitch += (v.target - v.pitch) * glideCoef;
                        pitch[static_cast<size_t>(k)] = v.pitch;
                    }
                }
                for (int k = 0; k < frames; ++k) {
                    const auto n = static_cast<size_t>(k);
                    run.pitch[n] = pitch[n] + static_cast<double>(bendOffset) +
                                   static_cast<double>(run.value(shared.tune, k)) +
                                   static_cast<double>(v.drift);
                }
                run.pitchSteady = std::all_of(run.pitch.begin() + 1, run.pitch.begin() + frames,
                                              [&](double p) { return p == run.pitch[0]; });
                std::fill_n(envelope2.begin(), frames, 0.0f);
                for (int e = 0; e < envelopes; ++e)
                    envelopeRun(v, e, run, e == 0 ? amp : e == 1 ? envelope2 : l);

                std::fill_n(l.begin(), frames, 0.0f);
                std::fill_n(r.begin(), frames, 0.0f);
                oscillators.render(v.osc, run, rate, noise, l.data(), r.data());
                if (filterBlock.count > 0)
                    v.filter.processRun(filterBlock, run, pitch.data(), envelope2.data(), l.data(),
                                        r.data());

                const bool panMoves = !run.steady(shared.pan);
                const float steadyPan = run.value(shared.pan, 0);
                for (int k = 0; k < frames; ++k) {
                    const auto n = static_cast<size_t>(k);
                    const float gain =
                        (levelMoves ? dsp::dbToGain(run.value(shared.level, k)) : steadyGain) *
                        amp[n];
                    const float pan = panMoves ? run.value(shared.pan, k) : steadyPan;
                    left[at + k] += std::min(1.0f - pan, 1.0f) * l[n] * gain;
                    right[at + k] += std::min(1.0f + pan, 1.0f) * r[n] * gain;
                }
            }

            if (v.releasePending && !oscillators.oneShotPlaying(v.osc)) {
                v.releasePending = false;
                for (Envelope& e : v.envelopes) e.release();
            }
            if (v.envelopes[0].stage == Envelope::kIdle || oscillators.silent(v.osc))
                v.active = false;
        }
    }

    // Envelope e's outputs through the run into out: its level times the velocity
    // scaling by its "velocity" setting.
    void envelopeRun(Voice& v, int e, const VoiceRun& run,
                     std::array<float, VoiceRun::kMaxFrames>& out) {
        Envelope& envelope = v.envelopes[static_cast<size_t>(e)];
        envelope.steps(out, run.frames);
        const int sensitivity = shared.envelopes[static_cast<size_t>(e)].velocity;
        if (run.steady(sensitivity)) {
            const float sens = run.value(sensitivity, 0);
            const float scale = sens * v.velocity + 1.0f - sens;
            for (int k = 0; k < run.frames; ++k) out[static_cast<size_t>(k)] *= scale;
            return;
        }
        for (int k = 0; k < run.frames; ++k) {
            const float sens = run.value(sensitivity, k);
            out[static_cast<size_t>(k)] *= sens * v.velocity + 1.0f - sens;
        }
    }

    Shared shared;
    Oscillators oscillators;
    std::vector<Voice> voices;
    std::vector<float> values;
    double rate = 48000.0;
    double tempo = 120.0;
    int32_t blockSize = 32;
    NoteQueue queue;
    HeldNotes held;
    Noise noise;
    std::array<Lfo, 3> globalLfos{};
    std::array<float, 3> globalLfoOutputs{};  // shape values at the start of the block
    float bend = 0.0f;
    float wheel = 0.0f;
    float pressure = 0.0f;  // nothing feeds these two sources yet
    float timbre = 0.0f;
    double lastNote = -1.0;
    uint64_t stampCounter = 0;
    FilterBlock filterBlock;
    // The block's matrix slots in use (decodeRoutes): source, via (0: none), where the
    // amount lies and the setting moved.
    struct Route {
        int source = 0, via = 0, amount = 0, target = 0;
    };
    std::array<Route, Shared::kSlots> routes{};
    int routeCount = 0;
};

// The descriptor of a synth type: no inputs, one stereo output, an instrument, the
// settings of built(); its factory makes a SynthModule<Oscillators> with its comb lines.
template <class Oscillators>
ModuleType synthModuleType(std::string name, std::string description) {
    ModuleType t;
    t.name = std::move(name);
    t.description = std::move(description);
    t.inputs.clear();
    t.instrument = true;
    t.params = SynthModule<Oscillators>::built().params;
    t.create = [] { return std::unique_ptr<Module>(std::make_unique<SynthModule<Oscillators>>()); };
    return t;
}

}  // namespace orvane::modules::synth
