// The synth's sub oscillator and noise source, one per voice, added after the
// oscillators.
#pragma once

#include "engine/modules/synth/noise.h"
#include "engine/modules/synth/params.h"
#include "engine/modules/synth/voice_context.h"

namespace orvane::modules::synth {

class SubNoise {
public:
    struct Indices {
        int subWave = -1, subOctave = -1, subLevel = -1, noiseType = -1, noiseLevel = -1;
    };

    // Per voice; all zero when the voice is made and never reset, so the sub phase and
    // the noise filters run on across notes.
    struct State {
        double subPhase = 0.0;  // cycles, 0 <= phase < 1
        float pink[2][7] = {};  // b0..b6, left then right
        float brown[2] = {};
    };

    // Appends "sub.wave", "sub.octave", "sub.level", "noise.type" and "noise.level".
    void addParams(Params& params);

    // Decodes the choices that hold for a block from the plain setting values.
    void decode(const float* values);

    // Adds one frame of the sub (at `pitch` + the sub's transposition, semitones) and of
    // the noise into left and right, each scaled by the voice's value of its level; a
    // source whose level is 0 or below adds nothing and leaves its state as it was.
    void sample(State& state, const VoiceContext& ctx, double pitch, double rate, Noise& noise,
                float& left, float& right) const;

    Indices indices;
    int subWave = 1;             // 0 sine, 1 square, 2 triangle
    int subTransposition = -12;  // semitones, -12 or -24
    int noiseType = 0;           // 0 white, 1 pink, 2 brown
    bool subOrNoise = false;     // "sub.level" or "noise.level" above 0
};

}  // namespace orvane::modules::synth
