/*
 * Makes test tones and measures them. Sums and phases are kept in double, although the samples are
 * float, so rounding in long signals stays small.
 */
#include "engine/testing/signal.h"

#include <cmath>

namespace orvane::testing {

namespace {
constexpr double kTwoPi = 6.28318530717958647692;
}

std::vector<float> sine(double freq, double rate, int frames, double amplitude, double phase) {
    // A negative count gives an empty signal instead of wrapping to a huge size.
    std::vector<float> out(static_cast<size_t>(frames > 0 ? frames : 0));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(
            amplitude * std::sin(kTwoPi * freq * static_cast<double>(i) / rate + phase));
    return out;
}

double rms(std::span<const float> samples) {
    if (samples.empty()) return 0.0;
    double sum = 0.0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double goertzelMagnitude(std::span<const float> samples, double freq, double rate) {
    if (samples.empty()) return 0.0;
    const double w = kTwoPi * freq / rate;
    const double coef = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (float x : samples) {
        // Two past values are the only state, so one frequency is measured without a whole FFT.
        const double s0 = x + coef * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double re = s1 - s2 * std::cos(w);
    const double im = s2 * std::sin(w);
    // A sine of amplitude a over N samples has raw magnitude a * N / 2, hence the factor 2 / N:
    // 0.5 over 480 samples gives 120, then 0.5.
    const double magnitude =
        std::sqrt(re * re + im * im) * 2.0 / static_cast<double>(samples.size());
    // At DC and Nyquist the component is not split between two bins.
    const bool edge = std::fabs(std::remainder(freq, rate / 2.0)) < 1e-9;
    // A constant 1 sums to N, which the factor turns into 2; halving restores 1.
    return edge ? magnitude / 2.0 : magnitude;
}

double ratioToDb(double ratio) { return 20.0 * std::log10(ratio); }

}  // namespace orvane::testing
