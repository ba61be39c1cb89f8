// The per-frame step of an exponential approach to a target.
#pragma once

#include <cmath>

namespace orvane::dsp {

// The fraction of the remaining distance that a one-pole approach with time constant
// `seconds` covers per frame: 1 - exp(-1 / (seconds * rate)). Computed in double
// precision (expm1 keeps long times exact) and stored as float.
inline float approachCoef(double seconds, double rate) {
    return static_cast<float>(-std::expm1(-1.0 / (seconds * rate)));
}

}  // namespace orvane::dsp
