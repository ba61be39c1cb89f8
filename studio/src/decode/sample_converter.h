// Takes the first two channels of a decoded frame of any sample type, planar
// or packed, as 32-bit floats within the studio's sample bound.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

struct AVFrame;

namespace orvane_studio::decode::detail {

// The largest magnitude a decoded sample keeps. A damaged stream can decode
// to any value; audio that is merely hot (a float file above full scale)
// passes unchanged.
inline constexpr float kSampleBound = 4.0f;

// A sample as the studio keeps it: not-a-number and infinities become 0, and
// the rest is held within -kSampleBound..kSampleBound.
inline float bounded_sample(float sample) {
    if (!std::isfinite(sample)) return 0.0f;
    return std::clamp(sample, -kSampleBound, kSampleBound);
}

// Fills `left` with the frame's first channel and `right` with its second
// one, frame->nb_samples each; a mono frame leaves `right` empty. Returns
// false, leaving both empty, for a sample type that is not plain integers or
// floats.
bool first_two_channels(const AVFrame& frame, std::vector<float>& left, std::vector<float>& right);

}  // namespace orvane_studio::decode::detail
