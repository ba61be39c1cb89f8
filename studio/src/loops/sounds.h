// The sounds the preview loops are made of: kick, snare, hi-hat, a two-saw synth voice
// and a plucked string. Every sound is computed in single precision at the loop's rate,
// from fixed noise seeds, so one rate always gives the same samples.
#pragma once

#include <cstdint>
#include <vector>

namespace orvane_studio::loops {

inline constexpr std::uint32_t kDrumSeed = 0x12345678u;    // every snare and hat hit
inline constexpr std::uint32_t kGuitarSeed = 0x9E3779B9u;  // every pluck

// White noise from a 32-bit xorshift (shifts 13, 17, 5): each state x gives
// float(x) * 2^-32 * 2 - 1, in [-1, 1].
class LoopNoise {
public:
    explicit LoopNoise(std::uint32_t seed) : state_(seed) {}
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) * 0x1p-32f * 2.0f - 1.0f;
    }

private:
    std::uint32_t state_;
};

// Equal-tempered pitch: 440 * 2^((key - 69) / 12) Hz.
float key_frequency(int key);

// 0.45 s: a sine swept from 155 Hz down to 45 Hz (110 e^-28t + 45) under an e^-7t
// decay, plus a 0.3 e^-300t click.
std::vector<float> kick_samples(float rate);

// 0.3 s: a 185 Hz tone decaying with e^-22t, plus high-passed noise (noise minus its
// two-point average) decaying with e^-13t. Draws one noise value per sample.
std::vector<float> snare_samples(float rate, LoopNoise& noise);

// 0.12 s: differenced noise, 0.35 (n - previous n) e^(-t * decay). Draws one noise
// value per sample.
std::vector<float> noise_hit_samples(float rate, float decay, LoopNoise& noise);

struct VoiceShape {
    float length;    // seconds
    float cutoff;    // low-pass cutoff at rest, Hz
    float envelope;  // cutoff factor added at the note start, decaying with e^-9t
    float detune;    // the second saw runs (1 + detune) times faster
};

// `shape.length` seconds of two sawtooth oscillators (the second detuned upward and
// starting at phase 0.37) through two one-pole low-passes whose cutoff falls from
// (E + 1) B to B; 4 ms attack and 20 ms release ramps.
std::vector<float> synth_voice_samples(float rate, int key, const VoiceShape& shape);

// 1.6 s of a Karplus-Strong string: a delay line of one period filled with noise,
// each pass averaging neighbours with a loss of 0.996. Draws one noise value per
// sample of the period.
std::vector<float> pluck_samples(float rate, int key, LoopNoise& noise);

}  // namespace orvane_studio::loops
