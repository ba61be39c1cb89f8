// PNG and JPEG pictures, and raw 32-bit pixels: decoded once into premultiplied pixels.
#include <algorithm>
#include <cstring>
#include <new>

#include "gui/vg/image_codecs.h"
#include "gui/vg/picture_loader.h"
#include "gui/vg/pixel_format.h"

namespace tvg::detail {

namespace {

class RasterPicture final : public PictureLoader {
public:
    explicit RasterPicture(PixelImage image) : image_(std::move(image)) {}
    float width() const override { return static_cast<float>(image_.width); }
    float height() const override { return static_cast<float>(image_.height); }
    const PixelImage* image() const override { return &image_; }

private:
    PixelImage image_;
};

// An empty optional from the decoder becomes a null loader, so both decoding entry points report
// failure the same way; otherwise the pixels are handed over by move.
std::shared_ptr<PictureLoader> picture(std::optional<PixelImage> image) {
    if (!image) return nullptr;
    return std::make_shared<RasterPicture>(std::move(*image));
}

}  // namespace

std::shared_ptr<PictureLoader> loadPng(const uint8_t* data, size_t size) {
    return picture(decodePng(data, size));
}

std::shared_ptr<PictureLoader> loadJpg(const uint8_t* data, size_t size) {
    return picture(decodeJpeg(data, size));
}

std::shared_ptr<PictureLoader> loadPixels(const uint32_t* pixels, uint32_t width, uint32_t height,
                                          ColorSpace space) {
    // Both checks come before anything is allocated or any pixel is read.
    if (!pixels || !pictureSizeAllowed(width, height)) return nullptr;
    // The loop below treats whatever isn't ARGB as bytes R, G, B, A, so a further colour space let
    // through here would be read in that layout.
    if (space != ColorSpace::ABGR8888 && space != ColorSpace::ARGB8888 &&
        space != ColorSpace::ABGR8888S && space != ColorSpace::ARGB8888S)
        return nullptr;
    try {
        PixelImage image(width, height);
        // Widened before multiplying, so the product is formed in size_t and not in 32 bits.
        const size_t count = static_cast<size_t>(width) * height;
        for (size_t i = 0; i < count; ++i) {
            uint32_t a, r, g, b;
            if (space == ColorSpace::ARGB8888 || space == ColorSpace::ARGB8888S) {
                const uint32_t p = pixels[i];
                // The value itself is split, not its bytes: 0x80402010 gives a = 0x80, r = 0x40, g
                // = 0x20, b = 0x10.
                a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            } else {
                // Bytes R, G, B, A in memory, whatever the machine's byte order.
                uint8_t bytes[4];
                std::memcpy(bytes, &pixels[i], 4);
                r = bytes[0], g = bytes[1], b = bytes[2], a = bytes[3];
            }
            // The S spaces carry straight colour, which still has to be multiplied by alpha; the
            // other two only need a cap, so a = 100 with r = 120 is stored with r = 100.
            if (space == ColorSpace::ABGR8888S || space == ColorSpace::ARGB8888S) {
                image.pixels[i] = premultiplied(a, r, g, b);
            } else {
                // Already premultiplied: colour channels can't exceed alpha.
                image.pixels[i] = pack(a, std::min(r, a), std::min(g, a), std::min(b, a));
            }
        }
        return std::make_shared<RasterPicture>(std::move(image));
    } catch (const std::bad_alloc&) {
        // Running out of memory looks the same to the caller as refused input.
        return nullptr;
    }
}

}  // namespace tvg::detail
