// Faster single-precision forms of transcendental functions for the audio path,
// each with an error bound that its test checks against the exact function.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace orvane::dsp {

// tanh within 4e-7 of the exact value for every float (the [7/6] Padé
// approximant of tanh below |x| = 2, 1 - 2 / (e^2|x| + 1) above, 1 at |x| >= 9);
// NaN stays NaN. About five times faster than the C library's tanhf.
inline float fastTanh(float x) {
    const float a = std::fabs(x);
    float y;
    if (a < 2.0f) {
        const float a2 = a * a;
        y = a * (135135.0f + a2 * (17325.0f + a2 * (378.0f + a2))) /
            (135135.0f + a2 * (62370.0f + a2 * (3150.0f + a2 * 28.0f)));
    } else if (a < 9.0f) {
        y = 1.0f - 2.0f / (std::exp(2.0f * a) + 1.0f);
    } else {
        y = a >= 9.0f ? 1.0f : a;  // a NaN falls through to here and stays NaN
    }
    return std::copysign(y, x);
}

// Four floats (or unsigned 32-bit numbers) that g++ keeps in one SSE / NEON
// register: arithmetic works lane by lane and a comparison gives a lane mask.
using Float4 = float __attribute__((vector_size(16)));
using Uint4 = std::uint32_t __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

// Whether any lane of a comparison's mask is set.
inline bool anyLane(Int4 mask) {
#if defined(__SSE2__)
    return __builtin_ia32_movmskps(std::bit_cast<Float4>(mask)) != 0;
#else
    using Halves = std::uint64_t __attribute__((vector_size(16)));
    const Halves h = std::bit_cast<Halves>(mask);
    return (h[0] | h[1]) != 0;
#endif
}

namespace detail {

// log2 of a positive normal finite float (F float, U uint32_t) or of four of
// them (F Float4, U Uint4), without a branch.
template <typename F, typename U>
inline F log2Normal(F x) {
    const U bits = std::bit_cast<U>(x);
    // A mantissa above sqrt(2) (0x3504f3) is halved and its exponent raised:
    // fold is 1 exactly when mantissa + 0x7fcafb0c reaches 2^31.
    const U mantissa = bits & 0x007fffffu;
    const U fold = (mantissa + 0x7fcafb0cu) >> 31;
    const U biased = (bits >> 23) + fold;
    F exponent;
    if constexpr (std::is_same_v<F, float>)
        exponent = static_cast<float>(static_cast<int>(biased) - 127);
    else
        exponent = __builtin_convertvector(reinterpret_cast<const Int4&>(biased), Float4) - 127.0f;
    const F r = std::bit_cast<F>(mantissa | (0x3f800000u - (fold << 23)));
    const F s = (r - 1.0f) / (r + 1.0f);
    const F s2 = s * s;
    // 2 / ln 2 times s + s^3 / 3 + s^5 / 5 + s^7 / 7 + s^9 / 9.
    const F series =
        s * (2.88539008f +
             s2 * (0.961796694f + s2 * (0.577078033f + s2 * (0.412198595f + s2 * 0.320598907f))));
    return exponent + series;
}

}  // namespace detail

// fastLog2 for a positive normal finite x only, without a branch.
inline float fastLog2Normal(float x) { return detail::log2Normal<float, std::uint32_t>(x); }

// fastLog2Normal of four values at once (the same result in every lane).
inline Float4 fastLog2Normal(Float4 x) { return detail::log2Normal<Float4, Uint4>(x); }

// log2 of x within 1.2e-7 plus 6e-8 of its size (the float rounding of the
// sum) for every positive normal float (the
// exponent read from the bits, the mantissa brought into [sqrt(1/2), sqrt(2))
// and the odd series of atanh((m - 1) / (m + 1)) to its fifth term). Zero,
// negatives, subnormals, infinities and NaN take the C library's log2f.
inline float fastLog2(float x) {
    if (!(x >= 1.17549435e-38f && x <= 3.40282347e38f)) return std::log2(x);
    return fastLog2Normal(x);
}

// 2^x within 2.5e-7 relative for x in [-126, 127] (the nearest whole power
// set in the bits, the rest, within half a step, by the Taylor series of 2^f
// to the seventh power); outside that range, and for NaN, the C library's exp2f.
inline float fastExp2InRange(float x);

inline float fastExp2(float x) {
    if (!(x >= -126.0f && x <= 127.0f)) return std::exp2(x);
    return fastExp2InRange(x);
}

// fastExp2 for x within [-126, 127] only, without a branch, so that a loop
// over a block of values vectorises.
inline float fastExp2InRange(float x) {
    const int n = static_cast<int>(x + (x >= 0.0f ? 0.5f : -0.5f));
    const float f = (x - static_cast<float>(n)) * 0.693147181f;  // ln 2
    const float p =
        1.0f +
        f * (1.0f + f * (0.5f + f * (1.66666667e-1f +
                                     f * (4.16666667e-2f +
                                          f * (8.33333333e-3f +
                                               f * (1.38888889e-3f + f * 1.98412698e-4f))))));
    return p * std::bit_cast<float>(static_cast<std::uint32_t>(n + 127) << 23);
}

// sin(2 pi turns) within 2.5e-7 for |turns| below 2^22 (whole turns taken off,
// the rest folded into a quarter turn and the Taylor series of the sine to the
// eleventh power).
inline float fastSinTurns(float turns) {
    const float whole =
        static_cast<float>(static_cast<std::int32_t>(turns + (turns >= 0.0f ? 0.5f : -0.5f)));
    float q = turns - whole;  // within [-1/2, 1/2]
    if (q > 0.25f) q = 0.5f - q;
    if (q < -0.25f) q = -0.5f - q;
    const float x = q * 6.28318531f;
    const float x2 = x * x;
    return x * (1.0f +
                x2 * (-1.66666667e-1f +
                      x2 * (8.33333333e-3f + x2 * (-1.98412698e-4f +
                                                   x2 * (2.75573192e-6f + x2 * -2.50521084e-8f)))));
}

// A level in dB, 20 log10(x), through fastLog2.
inline float fastGainToDb(float x) { return 6.02059991f * fastLog2(x); }

// A gain of a level in dB, 10^(dB / 20), through fastExp2.
inline float fastDbToGain(float db) { return fastExp2(db * 0.166096405f); }

}  // namespace orvane::dsp
