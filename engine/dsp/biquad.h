// Biquad sections: the coefficient designer for the nine equaliser shapes and
// the transposed direct form II runner.
#pragma once

namespace orvane::dsp {

// The kind of one section, numbered as the filter's "type" choices.
enum class FilterKind : int {
    Lowpass = 0,
    Highpass = 1,
    LowShelf = 2,
    HighShelf = 3,
    Peak = 4,
    Bandpass = 5,
    Notch = 6,
    Allpass = 7,
    Tilt = 8,
};

// Normalised coefficients (a0 = 1); the default is the identity section.
struct Biquad {
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

// One section's coefficients by the cookbook formulas with Q-based alpha for
// every kind. The frequency is clamped to [10 Hz, 0.49 x rate]; gain only acts on
// the shelves, the peak and tilt; a kind outside the nine gives the identity.
Biquad design(FilterKind kind, double sampleRate, double frequency, double q, double gainDb);

// The memory of one section on one channel.
// y = b0 x + z1; z1 = b1 x - a1 y + z2; z2 = b2 x - a2 y (double precision).
struct BiquadState {
    double z1 = 0.0;
    double z2 = 0.0;

    void reset() { z1 = z2 = 0.0; }
    // Filters `frames` samples in place; each result is stored back as a float.
    void process(const Biquad& c, float* data, int frames);
};

// One section of a stereo chain: its coefficients and its left and right memories.
struct StereoSection {
    const Biquad* coefficients;
    BiquadState* left;
    BiquadState* right;
};

// Filters two channels in place through `count` sections in series, each
// result stored as a float before the next section reads it: the same results,
// bit for bit, as `process` of every section in turn on each channel. The two
// channels share one vector of two doubles, and each sample passes through up
// to four sections before the next sample enters, so that the sections'
// recursions overlap.
void processChain(const StereoSection* sections, int count, float* leftData, float* rightData,
                  int frames);

}  // namespace orvane::dsp
