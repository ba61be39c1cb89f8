#include "studio/src/decode/resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace orvane_studio::decode {

std::vector<float> resample_linear(const std::vector<float>& samples, double ratio) {
    if (samples.empty() || !std::isfinite(ratio) || ratio <= 0.0) return {};
    const std::size_t n = samples.size();
    const double frames = std::trunc(static_cast<double>(n) / ratio);
    // The callers bound the ratio; this only keeps a wild one from wrapping.
    if (!(frames < static_cast<double>(SIZE_MAX / sizeof(float)))) return {};
    std::vector<float> out(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double x = static_cast<double>(i) * ratio;
        const double whole = std::trunc(x);
        const std::size_t j = static_cast<std::size_t>(whole);
        const float a = samples[std::min(j, n - 1)];
        const float b = samples[std::min(j + 1, n - 1)];
        const float fraction = static_cast<float>(x - whole);
        out[i] = (b - a) * fraction + a;
    }
    return out;
}

}  // namespace orvane_studio::decode
