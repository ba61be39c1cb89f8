// What a synth voice hands its oscillator section for one frame.
#pragma once

#include <cstdint>

namespace orvane::modules::synth {

struct VoiceContext {
    double pitch = 60.0;  // semitones: glide, bend, "tune" and drift applied
    float velocity = 0.0f;
    int32_t note = 0;
    const float* from = nullptr;  // the voice's values at the start of the block
    const float* to = nullptr;    // ... and at its end
    float frac = 1.0f;            // position of this frame within the block

    // The voice's value of setting `index` at this frame.
    float value(int index) const { return from[index] + (to[index] - from[index]) * frac; }
};

}  // namespace orvane::modules::synth
