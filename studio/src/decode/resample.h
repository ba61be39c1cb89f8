// Linear-interpolation resampling of decoded audio to the output rate.
#pragma once

#include <vector>

namespace orvane_studio::decode {

// Resamples `samples` by `ratio` (source rate / target rate): trunc(n / ratio)
// output samples, output i = a + (b - a) * frac(i * ratio) between the input
// samples around i * ratio (the last sample repeats at the end). A ratio that
// is not a positive number gives no samples.
std::vector<float> resample_linear(const std::vector<float>& samples, double ratio);

}  // namespace orvane_studio::decode
