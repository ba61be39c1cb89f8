// The synth's LFO: a phase in cycles and a pair of random steps, read through one of
// seven shapes. The instance keeps three free-running ones; each voice keeps three that
// restart at its notes.
#pragma once

#include <cmath>

#include "engine/dsp/math.h"
#include "engine/modules/synth/noise.h"

namespace orvane::modules::synth {

struct Lfo {
    double phase = 0.0;     // cycles, 0 <= phase < 1
    float value = 0.0f;     // current random step
    float previous = 0.0f;  // the step before it

    // The value of `shape` (0 sine, 1 triangle, 2 sawUp, 3 sawDown, 4 square, 5 random:
    // the step held for the cycle, 6 smooth: a cosine glide from the previous step to
    // the current one) at the current phase.
    float shapeValue(int shape) const {
        switch (shape) {
            case 0:
                return static_cast<float>(std::sin(2.0 * dsp::kPi * phase));
            case 1:
                return static_cast<float>(1.0 - 4.0 * std::fabs(phase - 0.5));
            case 2:
                return static_cast<float>(2.0 * phase - 1.0);
            case 3:
                return static_cast<float>(1.0 - 2.0 * phase);
            case 4:
                return phase < 0.5 ? 1.0f : -1.0f;
            case 5:
                return value;
            default:
                return previous + (value - previous) *
                                      static_cast<float>(0.5 - 0.5 * std::cos(dsp::kPi * phase));
        }
    }

    // Moves the phase on by `cycles`; passing 1 wraps it and draws a new random step.
    void advance(double cycles, Noise& noise) {
        phase += cycles;
        if (phase >= 1.0) {
            phase -= std::floor(phase);
            previous = value;
            value = noise.signedDraw();
        }
    }

    // A restart: phase 0 and one fresh draw as both the current and the previous step.
    void restart(Noise& noise) {
        phase = 0.0;
        value = noise.signedDraw();
        previous = value;
    }
};

}  // namespace orvane::modules::synth
