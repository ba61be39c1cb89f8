// PNG (libpng) and JPEG (libjpeg-turbo): header probes and bounded decoding. Both read only
// what the header declares: a small file cannot make them allocate or inflate past the pixels
// of an allowed picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "gui/vg/pixel_image.h"

namespace tvg::detail {

struct ImageSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// Signatures: the 8 bytes of PNG, FF D8 FF of JPEG.
inline bool isPng(const uint8_t* data, size_t size) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!data || size < sizeof(kSignature)) return false;
    for (size_t i = 0; i < sizeof(kSignature); ++i)
        if (data[i] != kSignature[i]) return false;
    return true;
}
inline bool isJpeg(const uint8_t* data, size_t size) {
    return data && size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
}

// The size in the header; nullopt when the header is damaged or the data is not of the format.
std::optional<ImageSize> pngSize(const uint8_t* data, size_t size);
std::optional<ImageSize> jpegSize(const uint8_t* data, size_t size);
// By signature: PNG or JPEG, else nullopt.
std::optional<ImageSize> imageSize(const uint8_t* data, size_t size);

// Premultiplied pixels; nullopt when the data is damaged, unsupported or larger than a picture
// may be (pictureSizeAllowed).
std::optional<PixelImage> decodePng(const uint8_t* data, size_t size);
std::optional<PixelImage> decodeJpeg(const uint8_t* data, size_t size);
// By signature.
std::optional<PixelImage> decodeImage(const uint8_t* data, size_t size);

// A plain PNG of the image (straight RGBA, fast compression): how checked images are handed to
// decoders we do not control.
std::optional<std::vector<uint8_t>> encodePng(const PixelImage& image);

}  // namespace tvg::detail
