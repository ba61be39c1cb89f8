// A block of premultiplied 0xAARRGGBB pixels, rows top to bottom without padding: decoded images
// and rendered animation frames, as the loaders hand them to a back end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tvg::detail {

struct PixelImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;

    PixelImage() = default;
    // Cleared to transparent.
    PixelImage(uint32_t w, uint32_t h)
        : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0u) {}
};

}  // namespace tvg::detail
