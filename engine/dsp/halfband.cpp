#include "engine/dsp/halfband.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/math.h"

namespace orvane::dsp {

namespace {

// The modified Bessel function I0 by its power series: at most 49 terms, ending
// after the first term below 1e-12 of the sum.
double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k <= 49; ++k) {
        const double r = x / (2.0 * k);
        term *= r * r;
        sum += term;
        if (term < 1e-12 * sum) break;
    }
    return sum;
}

// Sum of h[k] x[k] in single precision, over eight interleaved partial sums so
// that the compiler can keep them in vector registers.
float dot(const float* h, const float* x, int n) {
    float partial[8] = {};
    int k = 0;
    for (; k + 8 <= n; k += 8)
        for (int lane = 0; lane < 8; ++lane) partial[lane] += h[k + lane] * x[k + lane];
    float sum = ((partial[0] + partial[4]) + (partial[1] + partial[5])) +
                ((partial[2] + partial[6]) + (partial[3] + partial[7]));
    for (; k < n; ++k) sum += h[k] * x[k];
    return sum;
}

}  // namespace

std::vector<float> designHalfband(int taps, double beta) {
    std::vector<float> h(static_cast<size_t>(std::max(taps, 0)));
    if (h.empty()) return h;
    const double centre = (taps - 1) / 2.0;
    const double i0Beta = besselI0(beta);
    double sum = 0.0;
    for (int i = 0; i < taps; ++i) {
        const double t = i - centre;
        const double ideal = t == 0.0 ? 0.5 : std::sin(t * kPi / 2.0) / (t * kPi);
        const double ratio = centre > 0.0 ? t / centre : 0.0;
        const double window =
            besselI0(beta * std::sqrt(std::max(0.0, 1.0 - ratio * ratio))) / i0Beta;
        const double product = ideal * window;
        h[static_cast<size_t>(i)] = static_cast<float>(product);
        sum += product;
    }
    for (float& tap : h) tap = static_cast<float>(tap / sum);
    return h;
}

void HalfbandStage::init(int count, double beta) {
    taps = designHalfband(count, beta);
    tapCount = static_cast<int>(taps.size());
    halfLength = (tapCount + 1) / 2;
    evenTaps.assign(static_cast<size_t>(halfLength), 0.0f);
    oddTaps.assign(static_cast<size_t>(halfLength), 0.0f);
    for (int k = 0; k < halfLength; ++k) {
        evenTaps[static_cast<size_t>(k)] = 2.0f * taps[static_cast<size_t>(2 * k)];
        if (2 * k + 1 < tapCount)
            oddTaps[static_cast<size_t>(k)] = 2.0f * taps[static_cast<size_t>(2 * k + 1)];
    }
    upHistory.assign(static_cast<size_t>(2 * halfLength), 0.0f);
    downHistory.assign(static_cast<size_t>(2 * tapCount), 0.0f);
    upPosition = downPosition = 0;
}

void HalfbandStage::reset() {
    std::fill(upHistory.begin(), upHistory.end(), 0.0f);
    std::fill(downHistory.begin(), downHistory.end(), 0.0f);
    upPosition = downPosition = 0;
}

void HalfbandStage::up(const float* in, float* out, int m) {
    const int length = halfLength;
    for (int i = 0; i < m; ++i) {
        upPosition = upPosition == 0 ? length - 1 : upPosition - 1;
        upHistory[static_cast<size_t>(upPosition)] = in[i];
        upHistory[static_cast<size_t>(upPosition + length)] = in[i];
        const float* recent = upHistory.data() + upPosition;  // recent[k]: k steps back
        out[2 * i] = dot(evenTaps.data(), recent, length);
        out[2 * i + 1] = dot(oddTaps.data(), recent, length);
    }
}

void HalfbandStage::down(const float* in, float* out, int m) {
    const int length = tapCount;
    for (int i = 0; i < m; ++i) {
        downPosition = downPosition == 0 ? length - 1 : downPosition - 1;
        downHistory[static_cast<size_t>(downPosition)] = in[2 * i];
        downHistory[static_cast<size_t>(downPosition + length)] = in[2 * i];
        out[i] = dot(taps.data(), downHistory.data() + downPosition, length);
        downPosition = downPosition == 0 ? length - 1 : downPosition - 1;
        downHistory[static_cast<size_t>(downPosition)] = in[2 * i + 1];
        downHistory[static_cast<size_t>(downPosition + length)] = in[2 * i + 1];
    }
}

void Oversampler::prepare(int factor, int maxFrames) {
    factor_ = factor >= 4 ? 4 : factor >= 2 ? 2 : 1;
    if (factor_ > 1) stage1_.init(63, 8.0);
    if (factor_ == 4) stage2_.init(17, 6.0);
    const size_t frames = static_cast<size_t>(std::max(maxFrames, 0));
    twice_.assign(2 * frames, 0.0f);
    fourTimes_.assign(4 * frames, 0.0f);
}

void Oversampler::reset() {
    stage1_.reset();
    stage2_.reset();
}

int Oversampler::latencyFrames() const {
    int latency = 0;
    if (factor_ > 1) latency += (stage1_.tapCount - 1) / 2;
    if (factor_ == 4) latency += (stage2_.tapCount - 1) / 4;
    return latency;
}

float* Oversampler::up(const float* in, int n) {
    if (factor_ == 2) {
        if (n > 0) stage1_.up(in, twice_.data(), n);
        return twice_.data();
    }
    if (factor_ == 4) {
        if (n > 0) {
            stage1_.up(in, twice_.data(), n);
            stage2_.up(twice_.data(), fourTimes_.data(), 2 * n);
        }
        return fourTimes_.data();
    }
    return nullptr;
}

void Oversampler::down(const float* in, float* out, int n) {
    if (factor_ == 2) {
        stage1_.down(in, out, n);
    } else if (factor_ == 4) {
        stage2_.down(in, twice_.data(), 2 * n);
        stage1_.down(twice_.data(), out, n);
    }
}

}  // namespace orvane::dsp
