// The eight built-in wavetables, each defined by its harmonic spectrum along the morph
// position u, and the sine table.
#include <cmath>
#include <cstdint>

#include "engine/dsp/math.h"
#include "engine/modules/synth/formant.h"
#include "engine/modules/synth/wavetable.h"

namespace orvane::modules::synth {
namespace {

constexpr int kBuiltInFrames = 16;
constexpr double kPiApprox = 3.14159265358979;  // the pulse spectra's own constant

// p = 4u cut to 3.999, split into a row k and a weight t towards row k + 1.
struct Blend {
    int k;
    double t;
};
// Expects u in 0..1. Cutting p below 4 keeps k at 3 or less, so row k + 1 exists in a five-row
// set; u = 1 gives k = 3, t = 0.999.
Blend blendOf(double u) {
    const double p = std::min(4.0 * u, 3.999);
    const int k = static_cast<int>(p);
    return {k, p - k};
}

// Fourier amplitude of harmonic j (1 or more, since it divides by j) for a pulse high during the
// fraction width of its cycle, without the common factor 1 / pi.
double pulseHarmonic(int j, double width) { return 2.0 * std::sin(j * kPiApprox * width) / j; }

// Sine, triangle, saw, square and a 12 % pulse.
double basicShape(int shape, int j) {
    switch (shape) {
        case 0:
            return j == 1 ? 1.0 : 0.0;
        case 1:
            if (j % 2 == 0) return 0.0;
            // Odd harmonics alternate in sign (1, -1/9, 1/25), as sine partials must to add up to
            // a triangle.
            return (j % 4 == 3 ? -1.0 : 1.0) / (static_cast<double>(j) * j);
        case 2:
            return 1.0 / j;
        case 3:
            return j % 2 == 1 ? 1.0 / j : 0.0;
        default:
            return pulseHarmonic(j, 0.12);
    }
}

double basic(double u, int j) {
    const Blend b = blendOf(u);
    // At u = 0.3, k = 1 and t = 0.2, so harmonic 2 gets 0.8 x 0 + 0.2 x 0.5 = 0.1.
    return basicShape(b.k, j) * (1.0 - b.t) + basicShape(b.k + 1, j) * b.t;
}

double harmonics(double u, int j) {
    // The highest harmonic kept rises exponentially: 2 at u = 0, 16 at 0.5, 128 at 1.
    const double n = std::exp2(1.0 + 6.0 * u);
    return j <= n ? 1.0 / std::sqrt(static_cast<double>(j)) : 0.0;
}

double resonant(double u, int j) {
    const double f = std::exp2(0.5 + 5.5 * u);
    const double octaves = std::log2(j / f);
    // A bell curve over octaves on a 1 / j floor: 3.35 / j at the peak, but only about 0.357 / j
    // one octave away.
    return (0.35 + 3.0 * std::exp(-6.0 * octaves * octaves)) / j;
}

double vowels(double u, int j) {
    // The same five vowels as the synth's formant filter.
    const auto& kFormants = Formant::kFrequencies;
    const Blend b = blendOf(u);
    double f[3];
    for (int i = 0; i < 3; ++i)
        f[i] = double{kFormants[b.k][i]} * (1.0 - b.t) + double{kFormants[b.k + 1][i]} * b.t;
    // Places the harmonics as if the fundamental were 130 Hz, to compare them with formants in Hz.
    const double h = 130.0 * j;
    auto peak = [h](double centre, double width) {
        const double x = (h - centre) / width;
        return 1.0 / (1.0 + x * x);
    };
    return (peak(f[0], 60.0) + 0.6 * peak(f[1], 100.0) + 0.3 * peak(f[2], 140.0)) /
           std::sqrt(static_cast<double>(j));
}

// Harmonics picked by a hash of (frame, harmonic), denser along the morph.
double digital(double u, int j) {
    // Rounds u to a seed from 0 to 15, so the hash picks a different but repeatable set of
    // harmonics for each.
    const auto s = static_cast<uint32_t>(15.0 * u + 0.5);
    const double q = 0.12 + 0.7 * u;
    uint32_t h = s * 40503u + static_cast<uint32_t>(j) * 2654435761u;
    h ^= h >> 13;
    h *= 1540483477u;
    h ^= h >> 15;
    const double r = static_cast<double>(h % 1000u) / 1000.0;
    return q > r ? 1.0 / std::pow(static_cast<double>(j), 0.7) : 0.0;
}

double pulse(double u, int j) { return pulseHarmonic(j, 0.5 - 0.46 * u); }

double darken(double u, int j) {
    // The corner falls from harmonic 512 to 2; a harmonic at the corner is halved, and those far
    // above fall as 1 / j^5.
    const double c = std::exp2(9.0 - 8.0 * u);
    const double x = j / c;
    return (1.0 / j) / (1.0 + x * x * x * x);
}

double bells(double u, int j) {
    const double a = 2.0 + 6.0 * u;
    const double b = 7.0 + 12.0 * u;
    // Keeps the fundamental present while both peaks move up away from it.
    const double e = j == 1 ? 0.8 : 0.0;
    return (std::exp(-(j - a) * (j - a) / 2.0) + 0.7 * std::exp(-(j - b) * (j - b) / 3.0) + e) /
           std::sqrt(static_cast<double>(j));
}

std::vector<float> makeSineTable() {
    // One point more than the 4096 steps of the cycle, so interpolating from entry 4095 needs no
    // wrap.
    std::vector<float> t(4097);
    for (int i = 0; i <= 4096; ++i)
        t[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * dsp::kPi * i / 4096.0));
    return t;
}

}  // namespace

std::vector<std::shared_ptr<const Wavetable>> Wavetable::makeBuiltIn() {
    // The order here is the order of the returned tables.
    static constexpr double (*kSpectra[])(double, int) = {basic,   harmonics, resonant, vowels,
                                                          digital, pulse,     darken,   bells};
    std::vector<std::shared_ptr<const Wavetable>> tables;
    for (auto spectrum : kSpectra) tables.push_back(fromSpectra(kBuiltInFrames, spectrum));
    return tables;
}

const std::vector<std::shared_ptr<const Wavetable>>& Wavetable::builtIn() {
    // Built during the first call, which bears the whole cost; later calls return the same vector.
    static const std::vector<std::shared_ptr<const Wavetable>> tables = makeBuiltIn();
    return tables;
}

const std::vector<float>& sineTable() {
    static const std::vector<float> table = makeSineTable();
    return table;
}

}  // namespace orvane::modules::synth
