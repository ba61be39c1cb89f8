// The synth's analog waves and the phase warps of its wavetable oscillators.
#pragma once

#include <cmath>

#include "engine/dsp/fast_math.h"
#include "engine/dsp/math.h"

namespace orvane::modules::synth {

// x less its floor, 0 <= result < 1; a phase that is already there is returned as it is
// without the cost of a floor.
inline double fractional(double x) { return x >= 0.0 && x < 1.0 ? x : x - std::floor(x); }

// PolyBLEP: the residual of a band-limited unit step, to subtract around a jump of -2
// at phase 0 (x in cycles, dt the phase increment per frame).
inline double polyBlep(double x, double dt) {
    if (x < dt) {
        const double u = x / dt;
        return u + u - u * u - 1.0;
    }
    if (x > 1.0 - dt) {
        const double u = (x - 1.0) / dt;
        return u * u + u + u + 1.0;
    }
    return 0.0;
}

// The PolyBLEP-corrected saw at phase t (0 <= t <= 1) with increment dt, in single
// precision: 2t - 1 less the step residual around the jump at phase 0.
inline float blepSaw(float t, float dt) {
    float b = 0.0f;
    if (t < dt) {
        const float u = t / dt;
        b = u + u - u * u - 1.0f;
    } else if (t > 1.0f - dt) {
        const float u = (t - 1.0f) / dt;
        b = u * u + u + u + 1.0f;
    }
    return 2.0f * t - 1.0f - b;
}

// The same for four phases at once, lane for lane bit for bit what `blepSaw`
// gives: both corrections are worked out and the one whose range holds is kept.
inline dsp::Float4 blepSaw(dsp::Float4 t, dsp::Float4 dt) {
    const dsp::Float4 zero{}, one = zero + 1.0f;
    const dsp::Float4 rise = t / dt;
    const dsp::Float4 fall = (t - 1.0f) / dt;
    const dsp::Float4 early = rise + rise - rise * rise - 1.0f;
    const dsp::Float4 late = fall * fall + fall + fall + 1.0f;
    const dsp::Float4 b = t < dt ? early : (t > one - dt ? late : zero);
    return 2.0f * t - 1.0f - b;
}

// One frame of analog wave `wave` (0 sine, 1 triangle, 2 saw, 3 and others pulse) at
// phase t (0 <= t < 1) with increment dt. Shape s > 0 bends the phase of sine, triangle
// and saw so that their midpoint comes at 0.5 - 0.49 s, and narrows the pulse to width
// 0.5 - 0.47 s. Saw (unbent) and pulse are PolyBLEP-corrected; the pulse has zero mean.
inline float analogWave(int wave, double t, double dt, float s) {
    double tb = t;
    if (s > 0.0f && wave >= 0 && wave <= 2) {
        const double f = 0.5 - 0.49 * static_cast<double>(s);
        tb = t < f ? 0.5 * t / f : 0.5 + 0.5 * (t - f) / (1.0 - f);
    }
    switch (wave) {
        case 0:
            return static_cast<float>(std::sin(2.0 * dsp::kPi * tb));
        case 1:
            return static_cast<float>(1.0 - 4.0 * std::fabs(tb - 0.5));
        case 2:
            if (s > 0.0f) return static_cast<float>(2.0 * tb - 1.0);
            return blepSaw(static_cast<float>(t), static_cast<float>(dt));
        default: {
            const double w = 0.5 - 0.47 * static_cast<double>(s);
            const double naive = t < w ? 1.0 : -1.0;
            const double fall = fractional(t + 1.0 - w);
            return static_cast<float>(naive + polyBlep(t, dt) - polyBlep(fall, dt) -
                                      (2.0 * w - 1.0));
        }
    }
}

// The phase warp of a wavetable oscillator (0 none, 1 sync, 2 bend, 3 mirror,
// 4 squeeze; others as none) on phase x (0 <= x < 1) with amount a (0 to 1).
inline double warpPhase(int warp, double x, float a) {
    const double amount = static_cast<double>(a);
    switch (warp) {
        case 1: {
            return fractional(x * (7.0 * amount + 1.0));
        }
        case 2: {
            const double e = 3.0 * amount + 1.0;
            return x < 0.5 ? 0.5 * std::pow(2.0 * x, e) : 1.0 - 0.5 * std::pow(2.0 - 2.0 * x, e);
        }
        case 3: {
            const double m = x < 0.5 ? 2.0 * x : 2.0 - 2.0 * x;
            return x + (m - x) * amount;
        }
        case 4: {
            const double l = 0.5 - 0.49 * amount;
            return x < l ? 0.5 * x / l : 0.5 + 0.5 * (x - l) / (1.0 - l);
        }
        default:
            return x;
    }
}

}  // namespace orvane::modules::synth
