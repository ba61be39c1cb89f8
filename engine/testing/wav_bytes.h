// WAV files as bytes, for tests that load audio from a folder: 32-bit float samples,
// mono or stereo, with an optional sampler loop.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace orvane::testing {

// A sampler loop in frames: first frame and last frame, both inclusive (as the file
// stores it).
struct WavLoop {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

// A 32-bit float WAV of `left` (and `right` when not empty, as long as `left`) at
// `rate`, with a "smpl" chunk when `loop` is given.
std::vector<std::uint8_t> floatWav(const std::vector<float>& left,
                                   const std::vector<float>& right = {}, std::uint32_t rate = 48000,
                                   std::optional<WavLoop> loop = std::nullopt);

}  // namespace orvane::testing
