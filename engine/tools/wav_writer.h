// Writes 32-bit float stereo WAV files.
#pragma once

#include <string>
#include <vector>

namespace orvane::render {

// Writes the two channels (same length) as a 32-bit float stereo WAV at `rate`.
// The file appears whole or not at all: it is written beside the target under a
// temporary name and renamed. Throws std::runtime_error naming the path.
void writeFloatWav(const std::string& path, const std::vector<float>& left,
                   const std::vector<float>& right, int rate);

}  // namespace orvane::render
