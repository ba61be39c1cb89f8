#include "engine/dsp/halfband.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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
inline float dot(const float* h, const float* x, int n) {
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
        const bool evenDistance = std::fmod(t, 2.0) == 0.0;
        const double ideal = t == 0.0       ? 0.5
                             : evenDistance ? 0.0
                                            : std::sin(t * kPi / 2.0) / (t * kPi);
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

namespace {

// The taps h[first], h[first + 2], ... times `scale`, without the zero taps at
// either end of the branch.
HalfbandBranch branchOf(const std::vector<float>& h, size_t first, float scale) {
    std::vector<float> all;
    for (size_t j = first; j < h.size(); j += 2) all.push_back(scale * h[j]);
    size_t lo = 0, hi = all.size();
    while (lo < hi && all[lo] == 0.0f) ++lo;
    while (hi > lo && all[hi - 1] == 0.0f) --hi;
    return {std::vector<float>(all.begin() + static_cast<std::ptrdiff_t>(lo),
                               all.begin() + static_cast<std::ptrdiff_t>(hi)),
            static_cast<int>(lo)};
}

float dot(const HalfbandBranch& b, const float* recent) {
    if (b.taps.size() == 1) return b.taps[0] * recent[b.offset];  // the centre tap alone
    return dot(b.taps.data(), recent + b.offset, static_cast<int>(b.taps.size()));
}

// Writes x as the newest sample of a doubled ring of `length` samples.
void push(std::vector<float>& ring, int& position, int length, float x) {
    position = position == 0 ? length - 1 : position - 1;
    ring[static_cast<size_t>(position)] = x;
    ring[static_cast<size_t>(position + length)] = x;
}

}  // namespace

void HalfbandStage::init(int count, double beta) {
    taps = designHalfband(count, beta);
    tapCount = static_cast<int>(taps.size());
    halfLength = (tapCount + 1) / 2;
    upEven = branchOf(taps, 0, 2.0f);
    upOdd = branchOf(taps, 1, 2.0f);
    downEven = branchOf(taps, 0, 1.0f);
    downOdd = branchOf(taps, 1, 1.0f);
    upHistory.assign(static_cast<size_t>(2 * halfLength), 0.0f);
    evenHistory.assign(static_cast<size_t>(2 * halfLength), 0.0f);
    oddHistory.assign(static_cast<size_t>(2 * halfLength), 0.0f);
    upPosition = downPosition = 0;
}

void HalfbandStage::reset() {
    std::fill(upHistory.begin(), upHistory.end(), 0.0f);
    std::fill(evenHistory.begin(), evenHistory.end(), 0.0f);
    std::fill(oddHistory.begin(), oddHistory.end(), 0.0f);
    upPosition = downPosition = 0;
}

void HalfbandStage::up(const float* in, float* out, int m) {
    for (int i = 0; i < m; ++i) {
        push(upHistory, upPosition, halfLength, in[i]);
        const float* recent = upHistory.data() + upPosition;  // recent[k]: k steps back
        out[2 * i] = dot(upEven, recent);
        out[2 * i + 1] = dot(upOdd, recent);
    }
}

void HalfbandStage::down(const float* in, float* out, int m) {
    // At output i the even ring starts at in[2i] and the odd ring at in[2i - 1]:
    // tap 2k reads in[2i - 2k], tap 2k + 1 reads in[2i - 2k - 1].
    for (int i = 0; i < m; ++i) {
        int odd = downPosition;
        push(evenHistory, downPosition, halfLength, in[2 * i]);
        out[i] = dot(downEven, evenHistory.data() + downPosition) +
                 dot(downOdd, oddHistory.data() + odd);
        push(oddHistory, odd, halfLength, in[2 * i + 1]);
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
