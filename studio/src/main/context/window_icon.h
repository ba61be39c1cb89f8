// The window's icon: the studio's logo drawn at 32 x 32 when the studio is
// built, as straight-alpha RGBA bytes, row after row.
#pragma once

#include <cstddef>
#include <span>

namespace orvane_studio {

inline constexpr int kWindowIconSize = 32;
inline constexpr std::size_t kWindowIconBytes = kWindowIconSize * kWindowIconSize * 4;

// The generated picture; kWindowIconBytes long.
std::span<const unsigned char> window_icon();

}  // namespace orvane_studio
