// The geometry of the reverb's feedback delay network: four series allpass
// diffusers and eight damped lines whose lengths scale with "size".
#pragma once

#include <cmath>
#include <cstddef>

namespace orvane::modules {

constexpr int kReverbLines = 8;
constexpr int kReverbDiffusers = 4;
// Allpass diffuser delays (ms), in series order.
constexpr double kReverbDiffuserMs[kReverbDiffusers] = {4.77, 3.59, 12.73, 9.3};
// Line base lengths (ms), multiplied by "size" (0.25 to 2).
constexpr double kReverbLineMs[kReverbLines] = {32.9, 38.3, 43.1, 47.9, 53.7, 59.3, 64.7, 71.9};

// Diffuser k's delay in whole samples.
inline int reverbDiffuserDelay(int k, double rate) {
    return static_cast<int>(kReverbDiffuserMs[k] * (rate / 1000.0));
}

// Line `line`'s length in samples at a size.
inline float reverbLineLength(int line, float size, double rate) {
    return static_cast<float>(kReverbLineMs[line] * size * (rate / 1000.0));
}

// Samples a line must hold: twice the base length (size 2) with a tenth to
// spare for the modulation, plus the interpolator's reach.
inline std::size_t reverbLineCapacity(int line, double rate) {
    return static_cast<std::size_t>(2.0 * kReverbLineMs[line] * (rate / 1000.0) * 1.1) + 72;
}

// Per-pass gain of a line so that it loses 60 dB in `decay` seconds:
// 10^(-3 length / (decay rate)).
inline float reverbLineGain(float length, float decay, double rate) {
    return static_cast<float>(std::pow(10.0, -3.0 * length / (decay * rate)));
}

}  // namespace orvane::modules
