// The synth's vowel filter: three band-pass stages tuned to the formants of a vowel,
// morphing through five vowels as the position goes from 0 to 1.
#pragma once

#include <array>

#include "engine/modules/synth/svf.h"

namespace orvane::modules {

class Formant {
public:
    // Formants F1, F2, F3 in Hz of the five vowels, in morph order.
    static constexpr float kFrequencies[5][3] = {{730.0f, 1090.0f, 2440.0f},
                                                 {530.0f, 1840.0f, 2480.0f},
                                                 {270.0f, 2290.0f, 3010.0f},
                                                 {570.0f, 840.0f, 2410.0f},
                                                 {300.0f, 870.0f, 2240.0f}};

    // The three band stages' coefficients for a position, a resonance and a rate,
    // computed once per frame and shared by the channels.
    struct Coefs {
        std::array<synth::SvfCoefs, 3> bands;
    };

    // The formants at a vowel position: p = 4 x position (0 below 0, at most 4) picks
    // vowel min(p, 3) and moves linearly towards the next one.
    static std::array<float, 3> frequencies(float position);

    // Bands at the formants (each at most 0.45 x rate), damping 0.5 - 0.42 x resonance.
    static Coefs coefficients(float position, float resonance, double rate);

    // One sample: (b1 + 0.7 b2 + 0.7 b3) x 1.6 of the three band outputs.
    float run(float x, const Coefs& c) {
        const float b1 = bands_[0].run(x, c.bands[0]).band;
        const float b2 = bands_[1].run(x, c.bands[1]).band;
        const float b3 = bands_[2].run(x, c.bands[2]).band;
        return (b1 + 0.7f * b2 + 0.7f * b3) * 1.6f;
    }

    float run(float x, float position, float resonance, double rate) {
        return run(x, coefficients(position, resonance, rate));
    }

    void reset() { bands_ = {}; }

private:
    std::array<synth::SvfStage, 3> bands_{};
};

}  // namespace orvane::modules
