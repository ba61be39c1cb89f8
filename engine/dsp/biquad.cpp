#include "engine/dsp/biquad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/dsp/math.h"

namespace orvane::dsp {

namespace {

// Unnormalised b0, b1, b2, a0, a1, a2 of a high shelf (also the base of tilt).
void highShelf(double a, double c, double alpha, double (&k)[6]) {
    const double rootA = 2.0 * std::sqrt(a) * alpha;
    k[0] = a * ((a + 1) + (a - 1) * c + rootA);
    k[1] = -2 * a * ((a - 1) + (a + 1) * c);
    k[2] = a * ((a + 1) + (a - 1) * c - rootA);
    k[3] = (a + 1) - (a - 1) * c + rootA;
    k[4] = 2 * ((a - 1) - (a + 1) * c);
    k[5] = (a + 1) - (a - 1) * c - rootA;
}

}  // namespace

Biquad design(FilterKind kind, double sampleRate, double frequency, double q, double gainDb) {
    const double f = frequency < 10.0 ? 10.0 : std::min(frequency, 0.49 * sampleRate);
    const double w0 = 2.0 * kPi * f / sampleRate;
    const double s = std::sin(w0);
    const double c = std::cos(w0);
    const double a = std::pow(10.0, gainDb / 40.0);
    const double alpha = s / (2.0 * std::max(q, 0.025));

    double k[6];  // b0, b1, b2, a0, a1, a2
    switch (kind) {
        case FilterKind::Lowpass:
            k[0] = (1 - c) / 2, k[1] = 1 - c, k[2] = (1 - c) / 2;
            k[3] = 1 + alpha, k[4] = -2 * c, k[5] = 1 - alpha;
            break;
        case FilterKind::Highpass:
            k[0] = (1 + c) / 2, k[1] = -(1 + c), k[2] = (1 + c) / 2;
            k[3] = 1 + alpha, k[4] = -2 * c, k[5] = 1 - alpha;
            break;
        case FilterKind::LowShelf: {
            const double rootA = 2.0 * std::sqrt(a) * alpha;
            k[0] = a * ((a + 1) - (a - 1) * c + rootA);
            k[1] = 2 * a * ((a - 1) - (a + 1) * c);
            k[2] = a * ((a + 1) - (a - 1) * c - rootA);
            k[3] = (a + 1) + (a - 1) * c + rootA;
            k[4] = -2 * ((a - 1) + (a + 1) * c);
            k[5] = (a + 1) + (a - 1) * c - rootA;
            break;
        }
        case FilterKind::HighShelf:
            highShelf(a, c, alpha, k);
            break;
        case FilterKind::Peak:
            k[0] = 1 + alpha * a, k[1] = -2 * c, k[2] = 1 - alpha * a;
            k[3] = 1 + alpha / a, k[4] = -2 * c, k[5] = 1 - alpha / a;
            break;
        case FilterKind::Bandpass:
            k[0] = alpha, k[1] = 0, k[2] = -alpha;
            k[3] = 1 + alpha, k[4] = -2 * c, k[5] = 1 - alpha;
            break;
        case FilterKind::Notch:
            k[0] = 1, k[1] = -2 * c, k[2] = 1;
            k[3] = 1 + alpha, k[4] = -2 * c, k[5] = 1 - alpha;
            break;
        case FilterKind::Allpass:
            k[0] = 1 - alpha, k[1] = -2 * c, k[2] = 1 + alpha;
            k[3] = 1 + alpha, k[4] = -2 * c, k[5] = 1 - alpha;
            break;
        case FilterKind::Tilt: {
            // A high shelf lowered by half its gain: lows at -G/2 dB, highs at +G/2 dB.
            highShelf(a, c, alpha, k);
            const double lower = std::pow(10.0, -gainDb / 40.0);
            k[0] *= lower, k[1] *= lower, k[2] *= lower;
            break;
        }
        default:
            return Biquad{};
    }
    return Biquad{k[0] / k[3], k[1] / k[3], k[2] / k[3], k[4] / k[3], k[5] / k[3]};
}

void BiquadState::process(const Biquad& c, float* data, int frames) {
    double s1 = z1, s2 = z2;
    for (int i = 0; i < frames; ++i) {
        const double x = data[i];
        const double y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        data[i] = static_cast<float>(y);
    }
    z1 = s1;
    z2 = s2;
}

namespace {

using Double2 = double __attribute__((vector_size(16)));
using Float2 = float __attribute__((vector_size(8)));

// G sections in series over `frames` stereo frames, in place, as a
// wavefront: in step t, section k filters frame t - k, so the G sections of one
// step do not wait for each other; each hands its result, rounded to a float,
// to the next section for the next step. The states stay in registers for the
// whole pass.
template <int G>
void runGroup(const StereoSection* sections, float* left, float* right, int frames) {
    Double2 b0[G], b1[G], b2[G], a1[G], a2[G], z1[G], z2[G], carry[G];
#pragma GCC unroll 4
    for (int k = 0; k < G; ++k) {
        const Biquad& c = *sections[k].coefficients;
        b0[k] = Double2{} + c.b0;
        b1[k] = Double2{} + c.b1;
        b2[k] = Double2{} + c.b2;
        a1[k] = Double2{} + c.a1;
        a2[k] = Double2{} + c.a2;
        z1[k] = Double2{sections[k].left->z1, sections[k].right->z1};
        z2[k] = Double2{sections[k].left->z2, sections[k].right->z2};
        carry[k] = Double2{};
    }
    // Step t: section k filters frame t - k. In the first and last G - 1 steps
    // some sections have no frame; the steps between need no check.
    auto step = [&]<bool kChecked>(int t) {
    // The last section first, so that each reads what its predecessor left
    // in the step before.
#pragma GCC unroll 4
        for (int k = G - 1; k >= 0; --k) {
            const int i = t - k;
            if constexpr (kChecked)
                if (static_cast<unsigned>(i) >= static_cast<unsigned>(frames)) continue;
            Double2 x = carry[k];
            if (k == 0) x = Double2{left[i], right[i]};
            const Double2 y = b0[k] * x + z1[k];
            z1[k] = b1[k] * x - a1[k] * y + z2[k];
            z2[k] = b2[k] * x - a2[k] * y;
            const Float2 out = __builtin_convertvector(y, Float2);
            if (k == G - 1)
                left[i] = out[0], right[i] = out[1];
            else
                carry[k + 1] = __builtin_convertvector(out, Double2);
        }
    };
    int t = 0;
    for (; t < G - 1; ++t) step.template operator()<true>(t);
    for (; t < frames; ++t) step.template operator()<false>(t);
    for (; t < frames + G - 1; ++t) step.template operator()<true>(t);
#pragma GCC unroll 4
    for (int k = 0; k < G; ++k) {
        sections[k].left->z1 = z1[k][0];
        sections[k].right->z1 = z1[k][1];
        sections[k].left->z2 = z2[k][0];
        sections[k].right->z2 = z2[k][1];
    }
}

}  // namespace

void processChain(const StereoSection* sections, int count, float* leftData, float* rightData,
                  int frames) {
    int k = 0;
    for (; k + 4 <= count; k += 4) runGroup<4>(sections + k, leftData, rightData, frames);
    switch (count - k) {
        case 3:
            runGroup<3>(sections + k, leftData, rightData, frames);
            break;
        case 2:
            runGroup<2>(sections + k, leftData, rightData, frames);
            break;
        case 1:
            runGroup<1>(sections + k, leftData, rightData, frames);
            break;
        default:
            break;
    }
}

}  // namespace orvane::dsp
