#include "engine/dsp/halfband.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/dsp/fast_math.h"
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

// out[i] = sum over k of b.taps[k] x[i - b.offset - k] for i < count, where x
// points at the newest sample for output 0 of a line holding enough earlier
// samples. The taps add up in order for every output, so an output does not
// depend on where the run starts or how long it is; four outputs run in the
// lanes of one vector, sixteen in four independent sums.
void branchRun(const HalfbandBranch& b, const float* x, float* out, int count) {
    const float* h = b.taps.data();
    const int n = static_cast<int>(b.taps.size());
    const float* newest = x - b.offset;
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        Float4 s0{}, s1{}, s2{}, s3{};
        for (int k = 0; k < n; ++k) {
            const Float4 t = {h[k], h[k], h[k], h[k]};
            const float* p = newest + i - k;
            Float4 x0, x1, x2, x3;
            std::memcpy(&x0, p, sizeof x0);
            std::memcpy(&x1, p + 4, sizeof x1);
            std::memcpy(&x2, p + 8, sizeof x2);
            std::memcpy(&x3, p + 12, sizeof x3);
            s0 += t * x0;
            s1 += t * x1;
            s2 += t * x2;
            s3 += t * x3;
        }
        std::memcpy(out + i, &s0, sizeof s0);
        std::memcpy(out + i + 4, &s1, sizeof s1);
        std::memcpy(out + i + 8, &s2, sizeof s2);
        std::memcpy(out + i + 12, &s3, sizeof s3);
    }
    for (; i + 4 <= count; i += 4) {
        Float4 s{};
        for (int k = 0; k < n; ++k) {
            const Float4 t = {h[k], h[k], h[k], h[k]};
            Float4 v;
            std::memcpy(&v, newest + i - k, sizeof v);
            s += t * v;
        }
        std::memcpy(out + i, &s, sizeof s);
    }
    for (; i < count; ++i) {
        float s = 0.0f;
        for (int k = 0; k < n; ++k) s += h[k] * newest[i - k];
        out[i] = s;
    }
}

// Moves the last `keep` samples of a line that holds keep + used samples to
// its start.
void keepLast(std::vector<float>& line, int keep, int used) {
    std::memmove(line.data(), line.data() + used, sizeof(float) * static_cast<size_t>(keep));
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
    const auto lineLength = static_cast<size_t>(halfLength + kPiece);
    upLine.assign(lineLength, 0.0f);
    evenLine.assign(lineLength, 0.0f);
    oddLine.assign(lineLength, 0.0f);
    evenOut.assign(static_cast<size_t>(kPiece), 0.0f);
    oddOut.assign(static_cast<size_t>(kPiece), 0.0f);
}

void HalfbandStage::reset() {
    std::fill(upLine.begin(), upLine.end(), 0.0f);
    std::fill(evenLine.begin(), evenLine.end(), 0.0f);
    std::fill(oddLine.begin(), oddLine.end(), 0.0f);
}

void HalfbandStage::up(const float* in, float* out, int m) {
    for (int start = 0; start < m; start += kPiece) {
        const int count = std::min(kPiece, m - start);
        float* line = upLine.data() + halfLength;
        std::memcpy(line, in + start, sizeof(float) * static_cast<size_t>(count));
        branchRun(upEven, line, evenOut.data(), count);
        branchRun(upOdd, line, oddOut.data(), count);
        float* pairs = out + 2 * start;
        for (int i = 0; i < count; ++i) {
            pairs[2 * i] = evenOut[static_cast<size_t>(i)];
            pairs[2 * i + 1] = oddOut[static_cast<size_t>(i)];
        }
        keepLast(upLine, halfLength, count);
    }
}

void HalfbandStage::down(const float* in, float* out, int m) {
    // Output i is the full filter at input 2i: tap 2k reads in[2i - 2k] (even
    // sample i - k) and tap 2k + 1 reads in[2i - 2k - 1] (odd sample i - k - 1).
    for (int start = 0; start < m; start += kPiece) {
        const int count = std::min(kPiece, m - start);
        float* even = evenLine.data() + halfLength;
        float* odd = oddLine.data() + halfLength;
        const float* pairs = in + 2 * start;
        for (int i = 0; i < count; ++i) {
            even[i] = pairs[2 * i];
            odd[i] = pairs[2 * i + 1];
        }
        branchRun(downEven, even, out + start, count);
        branchRun(downOdd, odd - 1, oddOut.data(), count);
        for (int i = 0; i < count; ++i) out[start + i] += oddOut[static_cast<size_t>(i)];
        keepLast(evenLine, halfLength, count);
        keepLast(oddLine, halfLength, count);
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
