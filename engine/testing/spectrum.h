// Power spectra for tests: band-limiting, aliasing and noise colour.
#pragma once

#include <span>
#include <vector>

namespace orvane::testing {

// Mean power |X[k]|^2 of bins 0 to segment / 2 over the whole segments of `samples`
// (segment a power of two), each segment optionally Hann-windowed. With one segment
// and no window, a signal periodic in the segment puts each partial in a single bin.
std::vector<double> powerSpectrum(std::span<const float> samples, int segment, bool hann);

// Mean of the spectrum's bins whose frequencies lie in [low, high) Hz.
double bandPower(const std::vector<double>& spectrum, double rate, double low, double high);

}  // namespace orvane::testing
