// The two filters of a synth voice, on both channels: state-variable low- and
// high-pass of 12 and 24 dB, a saturating four-pole ladder, band-pass, notch, peak, a
// tuned comb and a three-band vowel filter, in series or in parallel with a balance.
// The cutoff follows the key and envelope 2; a drive stage can saturate the input.
//
// Use, per voice: prepare() once on the control thread (it makes the comb lines);
// reset() when an idle voice starts a note; per block FilterBlock::decode() from the
// synth's plain values (once for all voices); then processRun() on a run of frames (or
// process() on one frame) with the voice's values. Nothing here allocates after
// prepare().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/modules/synth/formant.h"
#include "engine/modules/synth/shared.h"
#include "engine/modules/synth/svf.h"
#include "engine/modules/synth/voice_context.h"

namespace orvane::modules::synth {

// The kinds of a voice filter, in the order of the "type" choices.
enum class FilterKind : int {
    kOff,
    kLowpass12,
    kLowpass24,
    kLadder,
    kHighpass12,
    kHighpass24,
    kBandpass,
    kNotch,
    kPeak,
    kComb,
    kFormant,
};

// The lowest and highest cutoff a voice filter runs at (the highest as a share of the
// rate).
inline constexpr double kMinFilterCutoff = 20.0;
inline constexpr double kMaxFilterCutoffShare = 0.45;

// One filter's cutoff for one frame: `cutoff` Hz moved by key tracking (at 1, an
// octave per octave of `pitch` around note 60) and by envelope 2 (at `envAmount` 1, up
// to 8 octaves at full envelope), then held between 20 Hz and 0.45 x rate.
double filterCutoff(float cutoff, float keyTrack, float envAmount, double pitch, float envelope2,
                    double rate);

// What holds for every voice during one block, decoded from the plain setting values.
struct FilterBlock {
    int count = 0;          // filters in use ("layout.filters"); 0 leaves voices unfiltered
    bool parallel = false;  // both in use and "routing" is "parallel"
    std::array<FilterKind, Shared::kFilters> kinds{};
    double rate = 48000.0;
    // Where the per-frame settings lie (read through the voice's context).
    std::array<FilterIndices, Shared::kFilters> settings{};
    int balance = -1;

    static FilterBlock decode(const Shared& shared, const float* values, double rate);
};

class VoiceFilter {
public:
    static constexpr int kCombSize = 4096;  // comb ring length, a power of two
    static constexpr int kCombMask = kCombSize - 1;
    // What `prepare` allocates: four comb lines.
    static constexpr std::size_t kCombBytes = Shared::kFilters * 2 * kCombSize * sizeof(float);

    // Makes the four comb lines (filter 2f + c) if they do not exist yet. Control thread.
    // Until then a comb filter passes its (driven) input through.
    void prepare();

    // Clears every filter state, the comb lines and their write positions included.
    void reset();

    // Filters one frame of the voice in place. `ctx` gives the voice's values at this
    // frame; `pitch` is the voice's gliding pitch without bend, "tune" or drift;
    // `envelope2` is envelope 2's output of this frame (0 when not in use).
    void process(const FilterBlock& block, const VoiceContext& ctx, double pitch, float envelope2,
                 float& left, float& right);

    // Filters the run's frames in place, as process() frame by frame with the voice's
    // pitch[n] and envelope2[n]. While the coefficients hold through the run each filter
    // takes the run in one loop of its kind.
    void processRun(const FilterBlock& block, const VoiceRun& run, const double* pitch,
                    const float* envelope2, float* left, float* right);

    // One sample of filter f (0, 1) on channel c (0 left, 1 right): what process() runs
    // per filter and channel once the cutoff is known. "off" returns x untouched.
    float filter(int f, int c, FilterKind kind, float x, double cutoff, float resonance,
                 float drive, double rate);

private:
    // Everything one filter needs for one frame, shared by both channels.
    struct Coefs {
        FilterKind kind = FilterKind::kOff;
        bool drive = false;
        float driveGain = 1.0f;  // 1 + 9 drive, and its square root
        float driveNorm = 1.0f;
        SvfCoefs first;   // (g, k)
        SvfCoefs second;  // 24 dB second stage (g, 1.414); peak (g, 1)
        float peakGain = 0.0f;
        float ladderG = 0.0f, ladderG2 = 0.0f, ladderG3 = 0.0f, ladderG4 = 0.0f;
        float ladderQ = 0.0f;
        int combDelay = 2;  // whole samples, and the fraction towards one more
        float combFraction = 0.0f;
        float combFeedback = 0.0f;
        Formant::Coefs formant;
    };

    // The state of one filter on one channel; the kinds share the stage states, so a
    // change of kind goes on from where the stages stand.
    struct Channel {
        SvfStage first;
        SvfStage second;
        std::array<float, 4> ladder{};
        Formant formant;
        uint32_t combWrite = 0;  // next slot of the comb line to write, 0 to 4095
    };

    // The coefficients of one filter as last computed, with what they were
    // computed from: while the settings, the pitch and envelope 2 hold still
    // (sustained notes, steady settings) a frame reuses them instead of paying
    // for an exp2 and a tan. A value that is not a number never matches.
    struct CoefCache {
        bool valid = false;
        FilterKind kind = FilterKind::kOff;
        float cutoff = 0.0f, keyTrack = 0.0f, env = 0.0f, resonance = 0.0f, drive = 0.0f;
        float envelope2 = 0.0f;
        double pitch = 0.0, rate = 0.0;
        Coefs coefs;
    };

    static Coefs coefsFor(FilterKind kind, double cutoff, float resonance, float drive,
                          double rate);
    // Sets what kind `kind` reads of k (and the drive) for these inputs.
    static void setCoefs(Coefs& k, FilterKind kind, double cutoff, float resonance, float drive,
                         double rate);
    float run(int f, int c, const Coefs& k, float x);
    // One sample of kind K on a channel's state (`line`: its comb line, or null).
    template <FilterKind K>
    static float step(Channel& ch, const Coefs& k, float x, float* line);
    // Filter f through the run's frames of both channels, its coefficients worked out
    // once when they hold (`inputsHold`: pitch and envelope 2 hold), else per frame.
    void span(int f, const FilterBlock& block, const VoiceRun& run, const double* pitch,
              const float* envelope2, bool inputsHold, float* left, float* right);
    template <FilterKind K, class CoefsOf>
    void spanOf(int f, CoefsOf&& coefsOf, float* left, float* right, int frames);
    float* combLine(int f, int c);
    // Filter f's coefficients for the frame, reused while their inputs hold.
    const Coefs& coefsAt(int f, const FilterBlock& block, const VoiceContext& ctx, double pitch,
                         float envelope2);

    std::array<std::array<Channel, 2>, Shared::kFilters> channels_{};
    std::array<CoefCache, Shared::kFilters> cache_{};
    std::vector<float> combLines_;  // 4 x kCombSize once prepared, line 2f + c
};

}  // namespace orvane::modules::synth
