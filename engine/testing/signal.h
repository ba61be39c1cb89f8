// Signal generation and analysis for tests: sines, RMS and the magnitude of
// one frequency (Goertzel).
#pragma once

#include <span>
#include <vector>

namespace orvane::testing {

// `frames` samples of amplitude * sin(2 pi freq t / rate + phase).
std::vector<float> sine(double freq, double rate, int frames, double amplitude = 1.0,
                        double phase = 0.0);

// Root mean square of the samples (0 for none).
double rms(std::span<const float> samples);

// Amplitude of the component at `freq` (a sine of amplitude a gives a), by the
// Goertzel recurrence. Exact when the samples hold a whole number of periods.
double goertzelMagnitude(std::span<const float> samples, double freq, double rate);

// 20 log10(ratio).
double ratioToDb(double ratio);

}  // namespace orvane::testing
