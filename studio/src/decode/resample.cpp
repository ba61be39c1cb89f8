/*
 * Resamples one channel by linear interpolation, either whole or in pieces. Both ways run through
 * produce(), which writes the outputs whose two neighbouring inputs are known and then keeps the
 * inputs that later outputs read. Positions are counted from the start of the stream, not of the
 * piece, so the cuts do not shift the result. finish() must come after the last push, because the
 * outputs at the end have no right neighbour to wait for.
 */
#include "studio/src/decode/resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace orvane_studio::decode {

namespace {

// trunc(n / ratio): how many output samples n input samples make.
std::uint64_t outputsFor(std::uint64_t n, double ratio) {
    // With 4 inputs and ratio 1.5, 2.67 becomes 2 outputs. The check below is a negated less-than
    // so that a NaN also ends in 0.
    const double frames = std::trunc(static_cast<double>(n) / ratio);
    // The callers bound the ratio; this only keeps a wild one from wrapping.
    if (!(frames < static_cast<double>(SIZE_MAX / sizeof(float)))) return 0;
    return static_cast<std::uint64_t>(frames);
}

}  // namespace

LinearResampler::LinearResampler(double ratio)
    : ratio_(ratio), usable_(std::isfinite(ratio) && ratio > 0.0) {}

void LinearResampler::push(std::span<const float> input, std::vector<float>& out,
                           std::size_t limit) {
    if (!usable_ || input.empty()) return;
    // Counted before produce(), which subtracts the piece's size from consumed_ to find where the
    // piece starts.
    consumed_ += input.size();
    produce(input, out, limit, outputsFor(consumed_, ratio_), false);
}

void LinearResampler::finish(std::vector<float>& out, std::size_t limit) {
    // With nothing consumed, consumed_ - 1 in produce() would wrap round to a huge index.
    if (!usable_ || consumed_ == 0) return;
    produce({}, out, limit, outputsFor(consumed_, ratio_), true);
}

void LinearResampler::produce(std::span<const float> input, std::vector<float>& out,
                              std::size_t limit, std::uint64_t total, bool ended) {
    const std::uint64_t last = consumed_ - 1;
    const std::uint64_t fresh = consumed_ - input.size();  // input index of input[0]
    const auto sample = [&](std::uint64_t k) {
        return k < fresh ? held_[k - base_] : input[k - fresh];
    };
    while (next_ < total && out.size() < limit) {
        // Computed afresh from the output index, since adding up the ratio would gather rounding
        // errors.
        const double x = static_cast<double>(next_) * ratio_;
        const double whole = std::trunc(x);
        const std::uint64_t j = static_cast<std::uint64_t>(whole);
        // Until the input ends, an output waits for both of its neighbours.
        if (!ended && j + 1 > last) break;
        const float a = sample(std::min(j, last));
        const float b = sample(std::min(j + 1, last));
        const float fraction = static_cast<float>(x - whole);
        out.push_back((b - a) * fraction + a);
        ++next_;
    }
    // Hold the inputs that later outputs read; the last one always stays.
    const std::uint64_t needed =
        std::min(static_cast<std::uint64_t>(std::trunc(static_cast<double>(next_) * ratio_)), last);
    // At ratio 0.5, pushing {0, 1} writes 0 and 0.5, then waits at position 1. needed is 1 and
    // fresh is 0, so the held samples are replaced by {1} with base_ 1. When needed lies before
    // this piece, part of the held samples must survive.
    if (needed < fresh) {
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(needed - base_));
        held_.insert(held_.end(), input.begin(), input.end());
    } else {
        held_.assign(input.begin() + static_cast<std::ptrdiff_t>(needed - fresh), input.end());
    }
    base_ = needed;
}

std::vector<float> resample_linear(const std::vector<float>& samples, double ratio) {
    if (samples.empty() || !std::isfinite(ratio) || ratio <= 0.0) return {};
    std::vector<float> out;
    out.reserve(outputsFor(samples.size(), ratio));
    LinearResampler resampler(ratio);
    resampler.push(samples, out, SIZE_MAX);
    // For {0, 1, 2, 3} at ratio 0.5 the push gives six samples, and this adds the last two, both
    // 3.
    resampler.finish(out, SIZE_MAX);
    return out;
}

}  // namespace orvane_studio::decode
