// SipHash-1-3 with both keys zero: the names of cached thumbnails. Nothing
// secret rests on it; it only has to spread names well.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane_studio::thumbs {

// SipHash-1-3 of `bytes` under the keys k0 = k1 = 0.
std::uint64_t siphash13(std::string_view bytes);

// The value as exactly 16 lower-case hexadecimal digits, zero-padded.
std::string hex16(std::uint64_t value);

}  // namespace orvane_studio::thumbs
