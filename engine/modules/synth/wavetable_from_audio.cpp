// User wavetables made from a sound: the sound is cut into 2048-sample cycles, each
// analysed into harmonics and rebuilt as a band-limited frame.
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

#include "engine/modules/synth/wavetable.h"

namespace orvane::modules::synth {
namespace {

constexpr int kMaxFrames = 64;

// Analyses one cycle of 2048 values into harmonics 1 to 1023 (DC and bin 1024 dropped)
// and builds frame `frame` from them.
void buildFrame(Wavetable& table, int frame, std::vector<std::complex<double>>& bins,
                std::vector<double>& amplitudes, std::vector<double>& phases) {
    Wavetable::fft(bins, false);
    for (int k = 1; k < Wavetable::kHarmonics; ++k) {
        const std::complex<double> x = bins[static_cast<size_t>(k)];
        amplitudes[static_cast<size_t>(k)] = 2.0 * std::abs(x) / Wavetable::kSize;
        phases[static_cast<size_t>(k)] = std::atan2(x.imag(), x.real());
    }
    table.build(frame, amplitudes, phases);
}

}  // namespace

std::shared_ptr<const Wavetable> Wavetable::fromAudio(std::span<const float> samples) {
    const size_t n = samples.size();
    const size_t count = n / kSize;  // whole slices
    const int frames = count > kMaxFrames ? kMaxFrames : count >= 2 ? static_cast<int>(count) : 1;
    auto table = std::make_shared<Wavetable>(frames);
    if (n == 0) return table;  // nothing to analyse: one silent frame

    std::vector<std::complex<double>> bins(kSize);
    std::vector<double> amplitudes(kHarmonics, 0.0);
    std::vector<double> phases(kHarmonics, 0.0);
    if (count >= 2) {
        // Frame i takes slice (i * (count - 1)) / (frames - 1): every slice in order up to
        // 64 of them, else 64 spread from the first to the last. Samples after the last
        // whole slice are not used.
        for (int i = 0; i < frames; ++i) {
            const size_t slice =
                static_cast<size_t>(i) * (count - 1) / static_cast<size_t>(frames - 1);
            const float* s = samples.data() + slice * kSize;
            for (int k = 0; k < kSize; ++k) bins[static_cast<size_t>(k)] = s[k];
            buildFrame(*table, i, bins, amplitudes, phases);
        }
    } else if (n == static_cast<size_t>(kSize)) {
        for (int k = 0; k < kSize; ++k)
            bins[static_cast<size_t>(k)] = samples[static_cast<size_t>(k)];
        buildFrame(*table, 0, bins, amplitudes, phases);
    } else {
        // The whole sound as one cycle of 2048 points, linearly interpolated; the last
        // points lean towards the first sample.
        for (int k = 0; k < kSize; ++k) {
            const double x = static_cast<double>(k) * static_cast<double>(n) / kSize;
            const auto i0 = static_cast<size_t>(x);
            const double f = x - static_cast<double>(i0);
            bins[static_cast<size_t>(k)] = samples[(i0 + 1) % n] * f + samples[i0 % n] * (1.0 - f);
        }
        buildFrame(*table, 0, bins, amplitudes, phases);
    }
    table->normalise();
    return table;
}

}  // namespace orvane::modules::synth
