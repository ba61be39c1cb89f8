// Linear-interpolation resampling of decoded audio to the output rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvane_studio::decode {

// Resamples `samples` by `ratio` (source rate / target rate): trunc(n / ratio)
// output samples, output i = a + (b - a) * frac(i * ratio) between the input
// samples around i * ratio (the last sample repeats at the end). A ratio that
// is not a positive number gives no samples.
std::vector<float> resample_linear(const std::vector<float>& samples, double ratio);

// The same resampling of one channel that arrives in pieces: pushing the
// pieces and then finishing gives the samples resample_linear gives for the
// whole input, while holding only the few input samples that the next output
// still needs.
class LinearResampler {
public:
    // `ratio` is source rate / target rate; a ratio that is not a positive
    // number gives no samples.
    explicit LinearResampler(double ratio);

    // Takes the next input samples and appends to `out` every output sample
    // they complete, while `out` holds fewer than `limit` samples.
    void push(std::span<const float> input, std::vector<float>& out, std::size_t limit);
    // The input has ended: appends the output samples that are left (up to
    // trunc(n / ratio) in all), while `out` holds fewer than `limit`.
    void finish(std::vector<float>& out, std::size_t limit);

private:
    // Appends outputs while they number fewer than `total` in all and input
    // sample j + 1 (clamped to the last input) is known: the inputs are the
    // held ones followed by `input`. Then holds what later outputs still need.
    void produce(std::span<const float> input, std::vector<float>& out, std::size_t limit,
                 std::uint64_t total, bool ended);

    double ratio_;
    bool usable_;
    std::uint64_t consumed_ = 0;  // input samples taken in all
    std::uint64_t next_ = 0;      // index of the next output sample
    std::uint64_t base_ = 0;      // input index of held_[0]
    std::vector<float> held_;     // inputs from base_ on, up to the latest push
};

}  // namespace orvane_studio::decode
