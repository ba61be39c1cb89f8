// Radix-2 complex FFT, in place and unscaled in both directions.
#pragma once

#include <complex>
#include <span>

namespace orvane::dsp {

// X[k] = sum x[n] e^(-+2 pi i k n / N) (minus sign forward, plus inverse); a forward
// transform followed by an inverse one returns N times the input. The length must be a
// power of two (std::invalid_argument otherwise); lengths below 2 are left as they are.
// Twiddle factors advance by repeated multiplication within each stage.
void fft(std::span<std::complex<double>> values, bool inverse);

}  // namespace orvane::dsp
