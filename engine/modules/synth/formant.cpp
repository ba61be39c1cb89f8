/*
 * Turns a vowel position into settings for three band filters: interpolated formants first, then a
 * tangent-based gain for each, with one damping shared by all.
 */
#include "engine/modules/synth/formant.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/math.h"

namespace orvane::modules {

std::array<float, 3> Formant::frequencies(float position) {
    const float p = position < 0.0f ? 0.0f : std::min(position, 1.0f) * 4.0f;
    // Position 1 gives p = 4; capping i at 3 keeps row i + 1 valid, and e = 1 then lands on the
    // last vowel.
    const int i = std::min(static_cast<int>(p), 3);
    const float e = p - static_cast<float>(i);
    std::array<float, 3> f{};
    for (int j = 0; j < 3; ++j)
        f[j] = kFrequencies[i][j] + (kFrequencies[i + 1][j] - kFrequencies[i][j]) * e;
    return f;
}

Formant::Coefs Formant::coefficients(float position, float resonance, double rate) {
    const std::array<float, 3> f = frequencies(position);
    const float k = 0.5f - 0.42f * resonance;
    Coefs c;
    for (int j = 0; j < 3; ++j) {
        // Holds the tangent's argument to 0.45 pi, short of its pole at pi / 2.
        const double hz = std::min(0.45 * rate, static_cast<double>(f[j]));
        const auto g = static_cast<float>(std::tan(dsp::kPi * hz / rate));
        c.bands[j] = synth::SvfCoefs::make(g, k);
    }
    return c;
}

}  // namespace orvane::modules
