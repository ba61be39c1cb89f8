/*
 * Builds a wavetable's samples from harmonic amplitudes and phases by inverse transform. The
 * constructor zeroes the whole block, build overwrites one frame's levels with unscaled samples,
 * and normalise scales the frames in place. fromSpectra runs them in that order; a frame built
 * after normalise keeps its raw peak.
 */
#include "engine/modules/synth/wavetable.h"

#include <cmath>

#include "engine/dsp/fft.h"
#include "engine/dsp/math.h"

namespace orvane::modules::synth {

Wavetable::Wavetable(int frameCount)
    : frames(std::max(frameCount, 1)),
      data(static_cast<size_t>(frames) * static_cast<size_t>(kFrameStride), 0.0f) {}

void Wavetable::fft(std::span<std::complex<double>> values, bool inverse) {
    dsp::fft(values, inverse);
}

void Wavetable::build(int frame, std::span<const double> amplitudes,
                      std::span<const double> phases) {
    if (frame < 0 || frame >= frames) return;
    auto at = [](std::span<const double> list, int k) {
        return static_cast<size_t>(k) < list.size() ? list[static_cast<size_t>(k)] : 0.0;
    };
    // Bin k of every level that holds harmonic k; bin 2048 - k is its conjugate.
    std::vector<std::complex<double>> harmonic(kHarmonics);
    for (int k = 1; k < kHarmonics; ++k) {
        const double a = at(amplitudes, k);
        double phi = at(phases, k);
        // The bins yield cosines, so -pi/2 makes phase 0 a sine. This must precede the sign test:
        // amplitude -0.5 at phase 0 ends at pi/2, giving -0.5 sin.
        if (phi == 0.0) phi = -0.5 * dsp::kPi;
        if (a < 0.0) phi += dsp::kPi;
        // Half goes to each conjugate bin; their sum is real and has the full amplitude.
        const double m = std::fabs(a) / 2.0;
        harmonic[static_cast<size_t>(k)] = {m * std::cos(phi), m * std::sin(phi)};
    }
    std::vector<std::complex<double>> bins(kSize);
    for (int level = 0; level < kLevels; ++level) {
        // The in-place transform left the previous level's samples here.
        std::fill(bins.begin(), bins.end(), std::complex<double>());
        const int top = std::min(kHarmonics - 1, kHarmonics >> level);
        for (int k = 1; k <= top; ++k) {
            bins[static_cast<size_t>(k)] = harmonic[static_cast<size_t>(k)];
            bins[static_cast<size_t>(kSize - k)] = std::conj(harmonic[static_cast<size_t>(k)]);
        }
        dsp::fft(bins, true);
        float* out = data.data() + (frame * kLevels + level) * kLevelStride;
        for (int s = 0; s < kSize; ++s)
            out[s] = static_cast<float>(bins[static_cast<size_t>(s)].real());
        // sampleAt reads sample k + 1 with k up to 2047.
        out[kSize] = out[0];
    }
}

void Wavetable::normalise() {
    for (int f = 0; f < frames; ++f) {
        float* frame = data.data() + f * kFrameStride;
        float peak = 0.0f;
        for (int s = 0; s < kSize; ++s) peak = std::max(peak, std::fabs(frame[s]));
        if (!(peak > 0.0f)) continue;
        // One gain for all levels keeps a harmonic equally loud when the pitch changes the level.
        const float g = 0.9f / peak;
        for (int i = 0; i < kFrameStride; ++i) frame[i] *= g;
    }
}

std::shared_ptr<const Wavetable> Wavetable::fromSpectra(int n, const Spectrum& spectrum) {
    auto table = std::make_shared<Wavetable>(n);
    std::vector<double> amplitudes(kHarmonics, 0.0);
    const std::vector<double> phases(kHarmonics, 0.0);
    // With n below 1 this loop is skipped and the constructor's single frame stays silent.
    for (int i = 0; i < n; ++i) {
        const double u = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
        for (int j = 1; j < kHarmonics; ++j) amplitudes[static_cast<size_t>(j)] = spectrum(u, j);
        table->build(i, amplitudes, phases);
    }
    table->normalise();
    return table;
}

}  // namespace orvane::modules::synth
