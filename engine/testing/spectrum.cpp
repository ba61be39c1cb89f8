/*
 * Averages FFT power over consecutive segments that do not overlap, then lets a test read the mean
 * level of a frequency band from the result. The band function recovers the segment length from
 * the spectrum's size, so it expects the full list of segment / 2 + 1 bins.
 */
#include "engine/testing/spectrum.h"

#include <cmath>
#include <complex>
#include <stdexcept>

#include "engine/dsp/fft.h"
#include "engine/dsp/math.h"

namespace orvane::testing {

std::vector<double> powerSpectrum(std::span<const float> samples, int segment, bool hann) {
    const size_t n = static_cast<size_t>(segment);
    // Whole segments only: 2500 samples in segments of 1024 give 2, and the last 452 are ignored.
    const size_t count = samples.size() / n;
    if (count == 0) throw std::invalid_argument("powerSpectrum: fewer samples than one segment");
    std::vector<double> power(n / 2 + 1, 0.0);
    std::vector<std::complex<double>> bins(n);
    for (size_t s = 0; s < count; ++s) {
        for (size_t i = 0; i < n; ++i) {
            const double w =
                hann ? 0.5 - 0.5 * std::cos(2.0 * dsp::kPi * static_cast<double>(i) / n) : 1.0;
            bins[i] = {samples[s * n + i] * w, 0.0};
        }
        dsp::fft(bins, false);
        // The input is real, so bins above n / 2 mirror those below and are left out. Dividing by
        // count here makes the sum a mean.
        for (size_t k = 0; k <= n / 2; ++k) power[k] += std::norm(bins[k]) / count;
    }
    return power;
}

double bandPower(const std::vector<double>& spectrum, double rate, double low, double high) {
    // 513 bins mean a segment of 1024, so at 48000 Hz the bins lie 46.875 Hz apart.
    const double binHz = rate / (2.0 * static_cast<double>(spectrum.size() - 1));
    double sum = 0.0;
    int bins = 0;
    for (size_t k = 0; k < spectrum.size(); ++k) {
        const double f = static_cast<double>(k) * binHz;
        if (f >= low && f < high) {
            sum += spectrum[k];
            ++bins;
        }
    }
    // A band narrower than the bin spacing may hold no bin; it then reads 0.
    return bins > 0 ? sum / bins : 0.0;
}

}  // namespace orvane::testing
