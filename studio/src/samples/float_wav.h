// The WAV file in which converted samples are stored: 32-bit float stereo at
// 48000 Hz, a "fmt " and a "data" chunk and nothing else.
#pragma once

#include <string>
#include <vector>

namespace orvane_studio::samples {

// The whole file for the first min(left, right) frames, left then right per
// frame, little-endian: 44 + 8 x frames bytes.
std::string float_wav(const std::vector<float>& left, const std::vector<float>& right);

}  // namespace orvane_studio::samples
