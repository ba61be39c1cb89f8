/*
 * Checks the in-place transform through properties that need no reference transform: a round trip
 * scales the input by N, a pure tone gathers in one bin, and short or unsupported lengths are left
 * alone or refused.
 */
#include "engine/dsp/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <stdexcept>
#include <vector>

#include "engine/dsp/math.h"

namespace orvane::dsp {
namespace {

using Complex = std::complex<double>;

TEST(Fft, ForwardThenInverseReturnsNTimesTheInput) {
    for (size_t n : {2u, 8u, 1024u, 2048u}) {
        // Seeding with the length makes each size's input repeatable.
        std::mt19937 rng(static_cast<unsigned>(n));
        std::uniform_real_distribution<double> dist(-1.0, 1.0);
        std::vector<Complex> input(n);
        for (Complex& c : input) c = {dist(rng), dist(rng)};
        std::vector<Complex> values = input;
        fft(values, false);
        fft(values, true);
        for (size_t i = 0; i < n; ++i) {
            // Neither direction divides by N, so the tolerance grows with it: about 1e-6 at n =
            // 1024.
            ASSERT_NEAR(values[i].real(), input[i].real() * n, 1e-9 * n) << n << " " << i;
            ASSERT_NEAR(values[i].imag(), input[i].imag() * n, 1e-9 * n) << n << " " << i;
        }
    }
}

// A forward transform of e^(2 pi i k0 n / N) puts N into bin k0 alone; the inverse
// transform turns the conjugate sign around.
TEST(Fft, ComplexToneLandsInItsBinWithTheDirectionsSign) {
    constexpr size_t kSize = 64;
    constexpr size_t kBin = 5;
    for (bool inverse : {false, true}) {
        std::vector<Complex> values(kSize);
        for (size_t i = 0; i < kSize; ++i)
            values[i] = std::polar(1.0, 2.0 * kPi * kBin * i / kSize);
        fft(values, inverse);
        // The inverse kernel adds k to the tone's frequency, so the terms align where kBin + k is
        // a multiple of 64: bin 59.
        const size_t peak = inverse ? kSize - kBin : kBin;
        for (size_t k = 0; k < kSize; ++k)
            ASSERT_NEAR(std::abs(values[k]), k == peak ? double(kSize) : 0.0, 1e-9)
                << (inverse ? "inverse" : "forward") << " bin " << k;
    }
}

TEST(Fft, ShortListsStayAndOtherLengthsAreRefused) {
    std::vector<Complex> one = {{3.0, -2.0}};
    fft(one, false);
    EXPECT_EQ(one[0], Complex(3.0, -2.0));
    std::vector<Complex> none;
    // Zero is no power of two, so this relies on the short-length return coming before the length
    // check.
    EXPECT_NO_THROW(fft(none, true));
    std::vector<Complex> six(6);
    EXPECT_THROW(fft(six, false), std::invalid_argument);
}

}  // namespace
}  // namespace orvane::dsp
