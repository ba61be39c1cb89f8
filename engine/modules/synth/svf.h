// The state-variable stage of the synth's voice filters: a trapezoidal (zero-delay
// feedback) two-pole with low, band and high outputs.
//
// g = tan(pi cutoff / rate) (computed in double precision, used as a float), k the
// damping: 2 is no resonance, 1.414 a Butterworth response, towards 0 it rings. At the
// cutoff the low and band outputs have a gain of 1 / k.
#pragma once

namespace orvane::modules::synth {

// The stage's coefficients for one (g, k), computed once and shared by every channel.
struct SvfCoefs {
    float k = 2.0f;
    float a1 = 1.0f, a2 = 0.0f, a3 = 0.0f;

    static SvfCoefs make(float g, float k) {
        SvfCoefs c;
        c.k = k;
        c.a1 = 1.0f / (1.0f + g * (g + k));
        c.a2 = g * c.a1;
        c.a3 = g * c.a2;
        return c;
    }
};

struct SvfOut {
    float low, band, high;
};

// One stage's state: the two integrator memories.
struct SvfStage {
    float ic1 = 0.0f, ic2 = 0.0f;

    SvfOut run(float x, const SvfCoefs& c) {
        const float t = x - ic2;
        const float band = c.a1 * ic1 + c.a2 * t;
        const float low = ic2 + c.a2 * ic1 + c.a3 * t;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
        return {low, band, x - c.k * band - low};
    }
};

}  // namespace orvane::modules::synth
