// One envelope of a synth voice: attack towards 1.3 (so it reaches 1 after about
// 1.333 x the attack time), then decay to the sustain level and release to 0, decay and
// release covering 99% of the way in their set times.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/dsp/approach.h"

namespace orvane::modules::synth {

struct Envelope {
    enum Stage : uint8_t { kIdle = 0, kAttack = 1, kDecay = 2, kSustain = 3, kRelease = 4 };

    uint8_t stage = kIdle;
    float level = 0.0f;
    float attackCoef = 0.0f;
    float decayCoef = 0.0f;
    float releaseCoef = 0.0f;
    float sustain = 1.0f;
    // What setTimes last computed the coefficients from (NaN never matches).
    std::array<double, 5> lastInputs{};

    // Coefficients from the times in seconds (time constants attack / 1.1, decay / 4.6
    // and release / 4.6, none below 0.5 ms) and the sustain level, clamped to 0..1.
    void setTimes(float attack, float decay, float sustainLevel, float release, double rate) {
        const std::array<double, 5> inputs = {attack, decay, sustainLevel, release, rate};
        if (inputs == lastInputs) return;  // the coefficients are those already set
        lastInputs = inputs;
        attackCoef = dsp::approachCoef(std::max(attack / 1.1, 0.0005), rate);
        decayCoef = dsp::approachCoef(std::max(decay / 4.6, 0.0005), rate);
        releaseCoef = dsp::approachCoef(std::max(release / 4.6, 0.0005), rate);
        sustain = std::clamp(sustainLevel, 0.0f, 1.0f);
    }

    // Advances one frame and returns the level.
    float step() {
        switch (stage) {
            case kAttack:
                level += (1.3f - level) * attackCoef;
                if (level >= 1.0f) {
                    level = 1.0f;
                    stage = kDecay;
                }
                break;
            case kDecay:
                level += (sustain - level) * decayCoef;
                if (std::fabs(level - sustain) < 0.0001f) stage = kSustain;
                break;
            case kSustain:
                level = sustain;
                break;
            case kRelease:
                level -= releaseCoef * level;
                if (level < 0.0001f) {
                    level = 0.0f;
                    stage = kIdle;
                }
                break;
            default:
                break;
        }
        return level;
    }

    // Advances `frames` frames (at most N), the level of each into out; while the level
    // holds the whole of out is filled.
    template <size_t N>
    void steps(std::array<float, N>& out, int frames) {
        if (stage == kSustain || stage == kIdle) {  // the level holds
            if (stage == kSustain) level = sustain;
            out.fill(level);
            return;
        }
        for (int n = 0; n < frames; ++n) out[static_cast<size_t>(n)] = step();
    }

    // A note-off: every stage but idle goes to release.
    void release() {
        if (stage != kIdle) stage = kRelease;
    }

    // Idle at level 0 with cleared coefficients.
    void clear() { *this = Envelope{}; }
};

}  // namespace orvane::modules::synth
