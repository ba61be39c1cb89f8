// A gain that a module applies: current value, target and primed flag.
//
// The first value set applies at once; later values ramp linearly across the next
// run: frame k of n uses current + (k + 1) * (target - current) / n (single-precision
// accumulation), so the last frame sits on the target.
#pragma once

namespace orvane::dsp {

struct SmoothedValue {
    float current = 0.0f;
    float target = 0.0f;
    bool primed = false;

    void set(float value) {
        target = value;
        if (!primed) {
            current = value;
            primed = true;
        }
    }

    // The per-frame increment of a ramp across `frames` frames (frames > 0).
    float step(int frames) const { return (target - current) / static_cast<float>(frames); }

    // End of a run: the ramp has arrived.
    void settle() { current = target; }
};

}  // namespace orvane::dsp
