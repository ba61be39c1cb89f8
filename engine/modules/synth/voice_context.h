// What a synth voice hands its oscillator section and filters: one frame (VoiceContext)
// or a run of consecutive frames of one block (VoiceRun).
#pragma once

#include <array>
#include <cstddef>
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

// A run of up to kMaxFrames consecutive frames of one voice within a block, with the
// per-frame values the voice computed before its oscillators, filters and output stage
// take the run frame by frame each in turn.
struct VoiceRun {
    static constexpr int kMaxFrames = 32;

    int frames = 0;
    float velocity = 0.0f;
    int32_t note = 0;
    const float* from = nullptr;             // the voice's values at the start of the block
    const float* to = nullptr;               // ... and at its end
    std::array<float, kMaxFrames> frac{};    // position of each frame within the block
    std::array<double, kMaxFrames> pitch{};  // as VoiceContext::pitch, per frame
    bool pitchSteady = false;                // every frame has the same pitch

    // The voice's value of setting `index` at frame n of the run.
    float value(int index, int n) const {
        return from[index] + (to[index] - from[index]) * frac[static_cast<size_t>(n)];
    }
    // Setting `index` holds one value through the block (so through the run).
    bool steady(int index) const { return from[index] == to[index]; }

    // The one-frame context of frame n.
    VoiceContext at(int n) const {
        VoiceContext ctx;
        ctx.pitch = pitch[static_cast<size_t>(n)];
        ctx.velocity = velocity;
        ctx.note = note;
        ctx.from = from;
        ctx.to = to;
        ctx.frac = frac[static_cast<size_t>(n)];
        return ctx;
    }
};

}  // namespace orvane::modules::synth
