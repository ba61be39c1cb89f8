/*
 * Renders single drum hits and notes as mono float samples. Each function sizes its buffer from
 * the rate, then computes it sample by sample, carrying phases, filter states or a delay line
 * forward. The noise source is passed by reference and advances with each value drawn, so the
 * order of calls affects the sound. The arithmetic is in single precision, and regrouping it can
 * change the last bits of the result.
 */
#include "studio/src/loops/sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "studio/src/loops/buf.h"

namespace orvane_studio::loops {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Time in seconds of sample i.
float time_of(std::size_t i, float rate) { return static_cast<float>(i) / rate; }

// trunc rounds towards zero, so a phase that is not negative stays in 0 up to 1.
float fraction(float x) { return x - std::trunc(x); }

}  // namespace

// Equal temperament around key 69 at 440 Hz: key 81 gives 880, key 57 gives 220.
float key_frequency(int key) { return 440.0f * std::exp2(static_cast<float>(key - 69) / 12.0f); }

std::vector<float> kick_samples(float rate) {
    std::vector<float> out(to_frames(0.45f * rate));
    float phase = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = time_of(i, rate);
        // The pitch drops from 155 Hz towards 45; after 0.1 s it is about 51.7.
        const float f = 110.0f * std::exp(-28.0f * t) + 45.0f;
        // The phase is summed step by step because the frequency changes; sin(2 pi f t) would give
        // the wrong pitch during the sweep.
        phase = phase + f * kTwoPi / rate;
        // The second term is a click at the start, down to 5 percent after 10 ms.
        out[i] = std::exp(-7.0f * t) * std::sin(phase) + 0.3f * std::exp(-300.0f * t);
    }
    return out;
}

std::vector<float> snare_samples(float rate, LoopNoise& noise) {
    constexpr float kTone = 1162.3893f;  // 2 pi x 185 Hz
    std::vector<float> out(to_frames(0.3f * rate));
    float lowpass = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = time_of(i, rate);
        const float n = noise.next();
        // Updated before use, so n - lowpass below is the high part of the noise: a first value of
        // 1 gives 0.5.
        lowpass = (n - lowpass) * 0.5f + lowpass;
        out[i] = std::exp(-22.0f * t) * std::sin(kTone * t) * 0.6f +
                 (n - lowpass) * 0.9f * std::exp(-13.0f * t);
    }
    return out;
}

std::vector<float> noise_hit_samples(float rate, float decay, LoopNoise& noise) {
    std::vector<float> out(to_frames(0.12f * rate));
    float previous = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = time_of(i, rate);
        const float n = noise.next();
        // The difference of neighbouring values weakens low frequencies. A larger decay makes the
        // hit shorter.
        out[i] = (n - previous) * 0.35f * std::exp(-t * decay);
        previous = n;
    }
    return out;
}

std::vector<float> synth_voice_samples(float rate, int key, const VoiceShape& shape) {
    std::vector<float> out(to_frames(shape.length * rate));
    const float f = key_frequency(key);
    const float fDetuned = (1.0f + shape.detune) * f;
    const float highest = 0.45f * rate;
    // The offset start keeps the two saws from lining up at the first sample.
    float phase1 = 0.0f, phase2 = 0.37f;
    float y1 = 0.0f, y2 = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = time_of(i, rate);
        phase1 = fraction(f / rate + phase1);
        phase2 = fraction(fDetuned / rate + phase2);
        const float osc = (2.0f * phase1 - 1.0f) + (2.0f * phase2 - 1.0f);
        // The cutoff falls from (1 + envelope) times its base towards the base: 800 with an
        // envelope of 3 goes from 3200 to 800.
        const float cutoff = (std::exp(-9.0f * t) * shape.envelope + 1.0f) * shape.cutoff;
        // Two one-pole low-passes, y += (x - y)(1 - e^(-2 pi c / rate)), the cutoff kept
        // below 0.45 of the rate; all in single precision.
        const float c = std::min(cutoff, highest);
        const float a = 1.0f - std::exp(-kTwoPi * c / rate);
        y1 = (osc - y1) * a + y1;
        y2 = (y1 - y2) * a + y2;
        const float attack = std::min(t / 0.004f, 1.0f);
        // Fades the last 20 ms, so 5 ms before the end the gain is 0.25. The max keeps it from
        // going negative if the last sample lies past the length.
        const float release = std::min(std::max((shape.length - t) / 0.02f, 0.0f), 1.0f);
        out[i] = y2 * 0.5f * attack * release;
    }
    return out;
}

std::vector<float> pluck_samples(float rate, int key, LoopNoise& noise) {
    std::size_t period = to_frames(rate / key_frequency(key));
    // The averaging below needs two different neighbours, so very high keys share a line of 2.
    if (period < 3) period = 2;
    std::vector<float> line(period);
    for (float& v : line) v = noise.next();
    std::vector<float> out(to_frames(1.6f * rate));
    std::size_t j = 0;
    for (float& s : out) {
        s = line[j];
        const std::size_t k = j + 1 == period ? 0 : j + 1;
        // Averaging with the next value dulls the tone on every pass, and 0.996 makes even the
        // lowest parts fade. The value is output first, so the first period is plain noise.
        line[j] = (line[j] + line[k]) * 0.5f * 0.996f;
        j = k;
    }
    return out;
}

}  // namespace orvane_studio::loops
