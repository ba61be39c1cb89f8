// A fingerprint of synthesised loops, kept as a golden file so that any change to the
// samples shows up: FNV-1a (64 bits) over the bit patterns of the left channel, then the
// right, each sample as 4 bytes, least significant first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane_studio::loops {

std::uint64_t checksum(const std::vector<float>& left, const std::vector<float>& right);

// The golden lines of every loop at `rate`, "mix" to "guitar", then "kick": the rate as an
// integer, the id, the frame count and the checksum as 16 hex digits, separated by blanks.
std::vector<std::string> checksum_lines(float rate);

}  // namespace orvane_studio::loops
