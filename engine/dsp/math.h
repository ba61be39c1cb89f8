// Shared maths of the modules: level conversion, smoothing coefficients, rounding.
#pragma once

#include <cmath>

namespace orvane::dsp {

constexpr double kPi = 3.14159265358979323846;

// dB to a linear factor, 10^(dB / 20), in single precision.
inline float dbToGain(float db) { return std::pow(10.0f, db * 0.05f); }

// One-pole smoothing coefficient for a time constant: exp(-1 / (seconds * rate)).
inline float smoothingCoef(double seconds, double rate) {
    return static_cast<float>(std::exp(-1.0 / (seconds * rate)));
}

// One-pole low-pass coefficient for a cutoff: exp(-2 pi cutoff / rate).
inline float onePoleCoef(double cutoffHz, double rate) {
    return static_cast<float>(std::exp(-2.0 * kPi * cutoffHz / rate));
}

// Nearest whole number, halves away from zero (the largest double below one half
// is added so that a value just below a half is not rounded up).
inline double roundHalfAway(double v) {
    constexpr double kHalf = 0.49999999999999994;  // 0.5 - 2^-54
    return std::trunc(v + std::copysign(kHalf, v));
}

// A choice or count setting as a whole number: `value` rounded halves away from
// zero and clamped to lo..hi; a value that is not a number reads as lo.
inline int roundedIn(double value, int lo, int hi) {
    const double r = roundHalfAway(value);
    if (!(r >= lo)) return lo;
    if (r > hi) return hi;
    return static_cast<int>(r);
}

// A sample as a detector reads it: its magnitude, with a value that is not a
// finite number read as 0, so that one such sample cannot stop a level
// follower or power estimate for good.
inline float detectorMagnitude(float x) {
    const float a = std::fabs(x);
    return a <= 3.40282347e38f ? a : 0.0f;
}

// The level of a stereo frame for a detector: the larger detector magnitude.
inline float detectorLevel(float left, float right) {
    const float l = detectorMagnitude(left);
    const float r = detectorMagnitude(right);
    return l > r ? l : r;
}

// A two-choice setting reads a value of at least 0.5 as on.
inline bool isOn(float v) { return v >= 0.5f; }

}  // namespace orvane::dsp
