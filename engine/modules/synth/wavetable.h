// Wavetables: single-cycle frames through which an oscillator morphs, each frame held
// as ten band-limited copies so that a voice can read one whose highest harmonic stays
// below half the sample rate at its pitch.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace orvane::modules::synth {

struct Wavetable {
    static constexpr int kSize = 2048;              // samples of one cycle
    static constexpr int kLevels = 10;              // band-limited copies per frame
    static constexpr int kLevelStride = kSize + 1;  // a cycle and its guard sample
    static constexpr int kFrameStride = kLevels * kLevelStride;
    static constexpr int kHarmonics = 1024;  // amplitude/phase list length

    int frames = 1;
    // Frame f, level L, sample s at (f * kLevels + L) * kLevelStride + s. Level L holds
    // harmonics 1 to min(1023, 1024 >> L); sample 2048 repeats sample 0.
    std::vector<float> data;

    // Harmonic j's amplitude at morph position u (0 for the first frame, 1 for the last).
    using Spectrum = std::function<double(double u, int j)>;

    // The eight built-in tables of 16 frames, in the order of the "table" choices:
    // "basic", "harmonics", "resonant", "vowels", "digital", "pulse", "darken", "bells".
    // Built on the first call (thread-safe), shared and constant afterwards.
    static const std::vector<std::shared_ptr<const Wavetable>>& builtIn();
    // Builds a fresh copy of the built-in tables (builtIn() keeps one for the process).
    static std::vector<std::shared_ptr<const Wavetable>> makeBuiltIn();

    // A normalised table of max(n, 1) frames; frame i reads the spectrum at
    // u = i / (n - 1) (0 when n is 1), all phases 0.
    static std::shared_ptr<const Wavetable> fromSpectra(int n, const Spectrum& spectrum);

    // A normalised user table from a mono sound: each whole 2048-sample slice is a frame
    // (at most 64, spread from the first slice to the last); a sound of fewer than two
    // slices becomes one frame, resampled to 2048 points. (wavetable_from_audio.cpp)
    static std::shared_ptr<const Wavetable> fromAudio(std::span<const float> samples);

    // An empty (silent) table of `frameCount` frames, at least 1.
    explicit Wavetable(int frameCount = 1);

    // Fills the ten levels of `frame` from amplitudes and phases indexed by harmonic
    // number (entry 0 and entries from 1024 on are ignored, missing ones count as 0).
    // Phase exactly 0 means A sin(2 pi k s / 2048), any other phase p |A| cos(... + p),
    // a negative amplitude adding pi.
    void build(int frame, std::span<const double> amplitudes, std::span<const double> phases);

    // Scales each frame, all levels alike, so that the peak of its level 0 is 0.9; a frame
    // whose level 0 is silent stays as it is.
    void normalise();

    // Unscaled in-place radix-2 transform (length a power of two).
    static void fft(std::span<std::complex<double>> values, bool inverse);

    // The level read for a tone of `frequency` Hz: the first that holds no harmonic
    // above half the rate (0 from 1024 harmonics below it on, 9 below 4).
    static int levelFor(double frequency, double rate) {
        const double h = 0.5 * rate / std::max(1.0, frequency);
        if (h >= 1024.0) return 0;
        if (!(h >= 4.0)) return 9;
        // The binary exponent of h: [512, 1024) -> 1 ... [4, 8) -> 8.
        const auto exponent = static_cast<int>((std::bit_cast<uint64_t>(h) >> 52) & 0x7ff) - 1023;
        return 10 - exponent;
    }

    // One frame of the table at phase x (cycles), morph position 0 to 1 between the
    // frames and `frequency` Hz (for the level), linear in phase and between frames.
    float sample(double x, float position, double frequency, double rate) const {
        return sampleAt(x, position, levelFor(frequency, rate));
    }

    // The same read at a level already chosen by levelFor.
    float sampleAt(double x, float position, int level) const {
        const float pos = position > 0.0f ? (position < 1.0f ? position : 1.0f) : 0.0f;
        const float c = static_cast<float>(frames - 1) * pos;
        const int a = std::min(static_cast<int>(c), std::max(frames - 2, 0));
        const int b = std::min(a + 1, frames - 1);
        const double p = (x - std::floor(x)) * kSize;
        const int k = std::min(static_cast<int>(p), kSize - 1);
        const float d = static_cast<float>(p - k);
        const float* la = data.data() + (a * kLevels + level) * kLevelStride + k;
        const float* lb = data.data() + (b * kLevels + level) * kLevelStride + k;
        const float va = la[0] + (la[1] - la[0]) * d;
        const float vb = lb[0] + (lb[1] - lb[0]) * d;
        return va + (vb - va) * (c - static_cast<float>(a));
    }
};

// 4097 values of sin(2 pi i / 4096), i = 0..4096 (the last one the formula's value, not
// an exact 0), for interpolated sine lookups. Built once, constant afterwards.
const std::vector<float>& sineTable();

}  // namespace orvane::modules::synth
