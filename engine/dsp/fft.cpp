#include "engine/dsp/fft.h"

#include <bit>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "engine/dsp/math.h"

namespace orvane::dsp {

void fft(std::span<std::complex<double>> values, bool inverse) {
    const size_t n = values.size();
    if (n < 2) return;
    if (!std::has_single_bit(n)) throw std::invalid_argument("fft length must be a power of two");

    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(values[i], values[j]);
    }

    // Plain products on the (re, im) pairs that std::complex is laid out as: its
    // operator* adds inf/nan recovery that the finite values here never need. Twiddle
    // k of a stage is w_len^k by repeated multiplication; it is the same for every block
    // of the stage, so each one serves all blocks before the next is made.
    double* x = reinterpret_cast<double*>(values.data());
    for (size_t len = 2; len <= n; len <<= 1) {
        const double theta = (inverse ? 2.0 : -2.0) * kPi / static_cast<double>(len);
        const double stepRe = std::cos(theta);
        const double stepIm = std::sin(theta);
        const size_t half = len / 2;
        double wRe = 1.0;
        double wIm = 0.0;
        for (size_t k = 0; k < half; ++k) {
            for (size_t start = 0; start < n; start += len) {
                double* a = x + 2 * (start + k);
                double* b = a + 2 * half;
                const double vRe = b[0] * wRe - b[1] * wIm;
                const double vIm = b[0] * wIm + b[1] * wRe;
                const double uRe = a[0];
                const double uIm = a[1];
                a[0] = uRe + vRe;
                a[1] = uIm + vIm;
                b[0] = uRe - vRe;
                b[1] = uIm - vIm;
            }
            const double nextRe = wRe * stepRe - wIm * stepIm;
            wIm = wRe * stepIm + wIm * stepRe;
            wRe = nextRe;
        }
    }
}

}  // namespace orvane::dsp
