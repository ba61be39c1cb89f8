// Bounds on what a picture may cost, checked before anything is decoded or drawn.
#pragma once

#include <cstdint>

namespace tvg::detail {

// Decoded pictures: their pixels must fit a sane budget (64 Mpx, 256 MiB).
constexpr uint32_t kMaxPictureSide = 16384;
constexpr uint64_t kMaxPicturePixels = uint64_t{64} << 20;

inline bool pictureSizeAllowed(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

}  // namespace tvg::detail
