#include "engine/dsp/biquad.h"

#include <algorithm>
#include <cmath>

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

void processStereo(const Biquad& c, BiquadState& left, BiquadState& right, float* leftData,
                   float* rightData, int frames) {
    double l1 = left.z1, l2 = left.z2, r1 = right.z1, r2 = right.z2;
    for (int i = 0; i < frames; ++i) {
        const double xl = leftData[i], xr = rightData[i];
        const double yl = c.b0 * xl + l1;
        const double yr = c.b0 * xr + r1;
        l1 = c.b1 * xl - c.a1 * yl + l2;
        r1 = c.b1 * xr - c.a1 * yr + r2;
        l2 = c.b2 * xl - c.a2 * yl;
        r2 = c.b2 * xr - c.a2 * yr;
        leftData[i] = static_cast<float>(yl);
        rightData[i] = static_cast<float>(yr);
    }
    left.z1 = l1, left.z2 = l2, right.z1 = r1, right.z2 = r2;
}

}  // namespace orvane::dsp
