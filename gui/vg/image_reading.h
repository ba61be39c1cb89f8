// The steps every image decoder shares: read the header, check the declared size against the
// picture limits, then read the rows into pixels allocated for that size only. A Reader is made
// from (data, size) and offers readHeader(), width(), height() and readRows(PixelImage&).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>

#include "gui/vg/image_codecs.h"
#include "gui/vg/picture_limits.h"

namespace tvg::detail {

template <typename Reader>
std::optional<ImageSize> probeWith(const uint8_t* data, size_t size) {
    Reader reader(data, size);
    if (!reader.readHeader()) return std::nullopt;
    return ImageSize{reader.width(), reader.height()};
}

template <typename Reader>
std::optional<PixelImage> decodeWith(const uint8_t* data, size_t size) {
    Reader reader(data, size);
    if (!reader.readHeader() || !pictureSizeAllowed(reader.width(), reader.height()))
        return std::nullopt;
    try {
        PixelImage image(reader.width(), reader.height());
        if (!reader.readRows(image)) return std::nullopt;
        return image;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace tvg::detail
