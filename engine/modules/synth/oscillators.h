// The synth's oscillator section: six oscillators of four kinds, the FM routing
// between them, and the sub oscillator and noise.
//
// The section's settings (index records, added by addParams) live in oscillators.cpp;
// the per-block decoding, the per-voice state and the per-frame rendering in
// oscillators_render.cpp; the node data (user tables and zones) in node_data.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/modules/synth/node_data.h"
#include "engine/modules/synth/params.h"
#include "engine/modules/synth/shared.h"
#include "engine/modules/synth/sub_noise.h"
#include "engine/modules/synth/voice_context.h"
#include "engine/modules/synth/wavetable.h"

namespace orvane::modules::synth {

// Voice counts of the "unison" choices, in choice order.
inline constexpr std::array<int, 10> kUnisonCounts = {1, 2, 3, 4, 5, 6, 7, 8, 12, 16};

// Where one oscillator's settings lie; oscillator 1 has no "sync" and no "ring".
struct OscillatorIndices {
    int type = -1, wave = -1, shape = -1, table = -1, position = -1, warp = -1, warpAmount = -1,
        fmRatio = -1, fmFine = -1, fmAmount = -1, fmFeedback = -1, fmDecay = -1, fmSustain = -1,
        start = -1, playMode = -1, octave = -1, semi = -1, fine = -1, level = -1, pan = -1,
        unison = -1, detune = -1, width = -1, phase = -1, sync = -1, ring = -1;
};

class Oscillators {
public:
    static constexpr int kCount = 6;
    static constexpr int kCopies = 16;  // largest unison
    static constexpr int kRoutes = kCount * kCount;

    enum Kind { kAnalog = 0, kWavetable = 1, kFm = 2, kSample = 3 };

    // Default attack, decay, sustain, release and velocity of envelopes 1 to 3.
    static constexpr EnvelopeDefaults kEnvDefaults = {{{0.005f, 0.3f, 0.8f, 0.35f, 0.7f},
                                                       {0.005f, 0.5f, 0.3f, 0.4f, 0.0f},
                                                       {0.3f, 1.0f, 0.5f, 1.0f, 0.0f}}};

    Oscillators();

    // Appends "layout.oscillators", the six oscillators, the 30 FM amounts "fm.<i>to<j>"
    // and then the sub and noise settings.
    void addParams(Params& params);

    // Builds the built-in wavetables and the sine table if this is their first use, so
    // that the audio thread only reads them. The rate is not needed.
    void prepare(double rate) const;

    // Index record.
    int layout = -1;  // "layout.oscillators"
    std::array<OscillatorIndices, kCount> oscillators;
    // fm[i][j]: how much oscillator i modulates oscillator j ("fm.<i+1>to<j+1>"); -1 on
    // the diagonal.
    std::array<std::array<int, kCount>, kCount> fm;
    SubNoise subNoise;

    // Node data: the user wavetables and the sample zones named by the node's data.
    // Filled by configure (node_data.cpp) on the compiling thread, constant afterwards;
    // copies share the tables and the zones' audio.
    static constexpr int kUserTables = 4;
    // Loads "wavetables" and "samples" from the node's data, file names resolved in
    // `folder`; throws ProjectError (what was loaded before the failing entry stays).
    void configure(const nlohmann::json& data, const std::string& folder);
    // "user1" to "user4"; an empty slot plays "basic".
    std::array<std::shared_ptr<const Wavetable>, kUserTables> userTables;
    // Per oscillator, its zones in the order of the data.
    std::array<std::vector<Zone>, kCount> zones;

    // Per-voice state.
    struct Voice {
        // Carrier phase in cycles (0 <= phase < 1); for a sample oscillator, the play
        // position in frames of the zone's audio.
        std::array<std::array<double, kCopies>, kCount> phases{};
        std::array<std::array<double, kCopies>, kCount> modulatorPhases{};
        // The FM modulator's last and previous outputs.
        std::array<std::array<std::array<float, 2>, kCopies>, kCount> feedback{};
        std::array<std::array<float, kCopies>, kCount> unisonRatios{};
        std::array<std::array<float, kCopies>, kCount> leftGains{};
        std::array<std::array<float, kCopies>, kCount> rightGains{};
        std::array<float, kCount> outputs{};  // latest mono output of each oscillator
        // The pitch of each oscillator's latest frame and its frequency (0 until then),
        // so that a steady pitch is not converted again every frame.
        std::array<double, kCount> lastPitch{};
        std::array<double, kCount> lastFrequency{};
        std::array<float, kCount> fmEnvelope{};
        std::array<float, kCount> fmDecayCoef{};
        std::array<const Zone*, kCount> zone{};  // null when no zone matched
        std::array<bool, kCount> finished{};     // a sample oscillator ran out of sample
        std::array<bool, kCount> modulator{};    // feeds at least one FM route
        bool needsFirst = false;                 // an oscillator from 2 on syncs to or rings with 1
        bool firstWrapped = false;               // oscillator 1's phase wrapped in its latest frame
        int32_t routeCount = 0;
        // FM routes, sorted by target from the last oscillator down.
        std::array<uint8_t, kRoutes> routeSources{};
        std::array<uint8_t, kRoutes> routeTargets{};
        std::array<float, kRoutes> routeAmounts{};
        SubNoise::State subNoise;
        // What voiceBlock last made each oscillator's unison tables and FM decay
        // coefficient from (rate 0: nothing yet).
        struct Derived {
            double rate = 0.0;
            int copies = 0;
            float detune = 0.0f, width = 0.0f, fmDecay = 0.0f;
        };
        std::array<Derived, kCount> derived{};
    };

    // Decodes the settings that hold for the whole block, for every voice, from the
    // plain values: count, kinds, waves, warps, octaves, unison, phase modes, sync,
    // play modes, sample starts, FM ratios, tables, and the sub and noise choices.
    void block(const float* values, double rate);

    // Per-voice tables for the block from the voice's modulated values at its end:
    // unison ratios and gains, FM envelope coefficients and the FM routes.
    void voiceBlock(Voice& voice, const float* to, double rate) const;

    // Voice state at a note's trigger: FM envelopes, zones (round-robin among the
    // matching ones), sample positions and phases by each oscillator's phase mode.
    void start(Voice& voice, int note, float velocity, bool wasActive, Noise& noise);

    // Adds one frame of the oscillators in use, the sub and the noise into left and right.
    void sample(Voice& voice, const VoiceContext& ctx, double rate, Noise& noise, float& left,
                float& right) const;

    // Adds the run's frames of the oscillators in use, the sub and the noise into left[0]
    // to left[run.frames - 1] and right likewise: the same as sample() frame by frame.
    // While no FM route, sync or ring ties the oscillators together, each oscillator
    // takes the whole run in turn, decoded once instead of once per frame.
    void render(Voice& voice, const VoiceRun& run, double rate, Noise& noise, float* left,
                float* right) const;

    // A sample oscillator in use plays a zone in one-shot mode that has not finished: the
    // voice's release waits for it.
    bool oneShotPlaying(const Voice& voice) const;

    // Nothing can sound any more: neither sub nor noise is up, and every oscillator in
    // use is a sample oscillator that has no zone or has finished.
    bool silent(const Voice& voice) const;

    // Decoded by block() (the round-robin counters run on for the life of the instance).
    std::array<uint32_t, kCount> roundRobin{};
    int count = 1;  // oscillators in use
    std::array<int, kCount> kind{};
    std::array<int, kCount> wave{};
    std::array<int, kCount> warp{};
    std::array<int, kCount> octave{};
    std::array<int, kCount> phaseMode{};  // 0 free, 1 reset, 2 random
    std::array<int, kCount> unison{};
    std::array<bool, kCount> sync{};
    std::array<bool, kCount> oneShot{};
    std::array<float, kCount> sampleStart{};  // fraction of the sample, 0 to 0.99
    std::array<double, kCount> fmRatio{};
    std::array<const Wavetable*, kCount> table{};

private:
    // What an FM oscillator's copies share in one frame.
    struct FmFrame {
        float depth = 0.0f;
        float feedback = 0.0f;
        double modRatio = 1.0;
    };

    // Oscillator i's frame with FM input fmInput (the sum over its routes, scaled).
    void sampleOne(Voice& voice, int i, const VoiceContext& ctx, float fmInput, double rate,
                   float& left, float& right) const;
    // Oscillator i through the run, when nothing ties it to the others.
    void renderOne(Voice& voice, int i, const VoiceRun& run, double rate, float* left,
                   float* right) const;
    // No FM route, sync or ring joins the oscillators during the run.
    bool independent(const Voice& voice, const VoiceRun& run) const;
    // The frequency of oscillator o at `pitch`, converted again only when the pitch moved.
    static double frequencyAt(Voice& voice, size_t o, double pitch);
    // The FM values of oscillator o's frame; moves its FM envelope on by one frame.
    FmFrame fmFrame(Voice& voice, size_t o, const VoiceContext& ctx) const;
    // Copy c's FM output (its modulator and feedback history move on by one frame).
    float fmCopy(Voice& voice, size_t o, size_t c, const FmFrame& fm, float fmInput,
                 double inc) const;
    void sampleZone(Voice& voice, int i, int copies, double pitch, double rate, float& leftSum,
                    float& rightSum, float& monoSum) const;

    const float* sine_ = nullptr;  // sineTable(), looked up once per block
};

}  // namespace orvane::modules::synth
