/*
 * Mixes a voice's sub oscillator and noise into a stereo frame. addParams must run first, because
 * decode and sample look values up through the indices it stores; decode then fixes the waveform,
 * octave and noise type for a block, and sample runs once per frame. What changes from frame to
 * frame lives in the caller's State and Noise, so one decoded object can serve several voices.
 */
#include "engine/modules/synth/sub_noise.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/math.h"
#include "engine/modules/synth/waveforms.h"

namespace orvane::modules::synth {
namespace {

// Paul Kellet's refined pink filter: seven one-pole bands summed, -3 dB per octave
// within about 0.05 dB above 10 Hz.
float pinkStep(float (&b)[7], float w) {
    b[0] = 0.99886f * b[0] + 0.0555179f * w;
    b[1] = 0.99332f * b[1] + 0.0750759f * w;
    b[2] = 0.969f * b[2] + 0.153852f * w;
    b[3] = 0.8665f * b[3] + 0.3104856f * w;
    b[4] = 0.55f * b[4] + 0.5329522f * w;
    b[5] = -0.7616f * b[5] - 0.016898f * w;
    const float out = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362f * w) * 0.11f;
    // Stored after the sum, so the output uses the white sample of the frame before.
    b[6] = 0.115926f * w;
    return out;
}

// Leaky integrator of white noise (-6 dB per octave above about 15 Hz at 48 kHz), held
// within +-1 before the output gain of 3.
float brownStep(float& y, float w) {
    y = y + 0.02f * w;
    // Both bounds end at 0.998 in size: y = 0.999 with w = 1 gives 1.019, is cut to 1 and leaks to
    // 0.998, an output of 2.994.
    if (y < -1.0f)
        y = -0.998f;
    else
        y = std::min(y, 1.0f) * 0.998f;
    return 3.0f * y;
}

}  // namespace

void SubNoise::addParams(Params& params) {
    indices.subWave = params.add(choiceParam("sub.wave", {"sine", "square", "triangle"}, 1));
    indices.subOctave = params.add(choiceParam("sub.octave", {"-1", "-2"}, 0));
    indices.subLevel = params.add(numberParam("sub.level", 0.0f, 1.0f, 0.0f));
    indices.noiseType = params.add(choiceParam("noise.type", {"white", "pink", "brown"}, 0));
    indices.noiseLevel = params.add(numberParam("noise.level", 0.0f, 1.0f, 0.0f));
}

void SubNoise::decode(const float* values) {
    subWave = dsp::roundedIn(values[indices.subWave], 0, 2);
    subTransposition = dsp::roundedIn(values[indices.subOctave], 0, 1) == 1 ? -24 : -12;
    noiseType = dsp::roundedIn(values[indices.noiseType], 0, 2);
    subOrNoise = values[indices.subLevel] > 0.0f || values[indices.noiseLevel] > 0.0f;
}

void SubNoise::sample(State& state, const VoiceContext& ctx, double pitch, double rate,
                      Noise& noise, float& left, float& right) const {
    const float subLevel = ctx.value(indices.subLevel);
    if (subLevel > 0.0f) {
        const double frequency =
            440.0 * std::exp2((static_cast<double>(subTransposition) + pitch - 69.0) / 12.0);
        // Keeping the step below half a cycle also means the single subtraction below is enough to
        // wrap the phase: 0.8 + 0.49 = 1.29 becomes 0.29.
        const double inc = std::min(frequency / rate, 0.49);
        const double t = state.subPhase;
        double o;
        if (subWave == 0) {
            o = std::sin(2.0 * dsp::kPi * t);
        } else if (subWave == 1) {
            // Shifts the phase so that the falling edge at 0.5 lies at 0, where polyBlep expects
            // the jump; t = 0.6 gives 0.1.
            const double fall = fractional(t + 0.5);
            o = (t < 0.5 ? 1.0 : -1.0) + polyBlep(t, inc) - polyBlep(fall, inc);
        } else {
            // Runs from -1 at t = 0 through 0 at 0.25 to 1 at 0.5 and back, so it has no jump to
            // smooth at the wrap.
            o = 1.0 - 4.0 * std::fabs(t - 0.5);
        }
        state.subPhase += inc;
        if (state.subPhase >= 1.0) state.subPhase -= 1.0;
        const float v = subLevel * static_cast<float>(o);
        left += v;
        right += v;
    }

    const float noiseLevel = ctx.value(indices.noiseLevel);
    if (noiseLevel > 0.0f) {
        // Braced initialisers are evaluated in order, so the left channel gets the first draw of
        // each frame.
        float w[2] = {noise.signedDraw(), noise.signedDraw()};
        for (int c = 0; c < 2; ++c) {
            if (noiseType == 1)
                w[c] = pinkStep(state.pink[c], w[c]);
            else if (noiseType == 2)
                w[c] = brownStep(state.brown[c], w[c]);
        }
        left += noiseLevel * w[0];
        right += noiseLevel * w[1];
    }
}

}  // namespace orvane::modules::synth
