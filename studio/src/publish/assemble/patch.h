// Signed executables arrive as Zstandard frames made against a shell
// executable the studio has: the shell is the decoder's raw prefix.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "studio/src/library/result.h"

namespace orvane_studio::publish {

// The largest file a patch may rebuild.
inline constexpr std::uint64_t max_patch_output = std::uint64_t{1} << 30;

// Decodes `patch` against `base` into exactly `size` bytes, written straight
// into one buffer of that size (the decoder keeps no window of its own; its
// window log may reach 31). "damaged" for a size above 1 GiB, a frame that
// states another size, output that would pass `size` or stop short of it, or
// a frame that ends early; the decoder's own text for any other failure.
library::Result<std::string> apply_patch(std::string_view base, std::string_view patch,
                                         std::uint64_t size);

}  // namespace orvane_studio::publish
