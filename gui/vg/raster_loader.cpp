// PNG and JPEG pictures decoded with stb_image, and raw 32-bit pixels.
#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "gui/vg/image_surface.h"
#include "gui/vg/picture_loader.h"
#include "gui/vg/pixel_format.h"

namespace tvg::detail {

namespace {

class RasterPicture final : public PictureLoader {
public:
    explicit RasterPicture(std::unique_ptr<ImageSurface> image) : image_(std::move(image)) {}
    float width() const override { return static_cast<float>(image_->width()); }
    float height() const override { return static_cast<float>(image_->height()); }
    void draw(cairo_t* cr, float w, float h, uint32_t, double opacity) const override {
        image_->draw(cr, w, h, opacity);
    }

private:
    std::unique_ptr<ImageSurface> image_;
};

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool isPng(const uint8_t* data, size_t size) {
    return size >= sizeof(kPngSignature) &&
           std::memcmp(data, kPngSignature, sizeof(kPngSignature)) == 0;
}

bool isJpg(const uint8_t* data, size_t size) {
    return size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
}

// Decodes with stb_image after checking the size in the header, so that a small file can't
// make the decoder allocate a huge image.
std::shared_ptr<PictureLoader> decode(const uint8_t* data, size_t size) {
    if (size > INT_MAX) return nullptr;
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels)) return nullptr;
    if (!pictureSizeAllowed(static_cast<uint64_t>(w), static_cast<uint64_t>(h))) return nullptr;
    stbi_uc* rgba = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
    if (!rgba) return nullptr;
    try {
        auto image =
            std::make_unique<ImageSurface>(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
        uint32_t* out = image->pixels();
        const size_t count = static_cast<size_t>(w) * h;
        for (size_t i = 0; i < count; ++i) {
            const stbi_uc* p = rgba + i * 4;
            out[i] = premultiplied(p[3], p[0], p[1], p[2]);
        }
        stbi_image_free(rgba);
        image->markDirty();
        return std::make_shared<RasterPicture>(std::move(image));
    } catch (const std::bad_alloc&) {
        stbi_image_free(rgba);
        return nullptr;
    }
}

}  // namespace

std::shared_ptr<PictureLoader> loadPng(const uint8_t* data, size_t size) {
    if (!data || !isPng(data, size)) return nullptr;
    return decode(data, size);
}

std::shared_ptr<PictureLoader> loadJpg(const uint8_t* data, size_t size) {
    if (!data || !isJpg(data, size)) return nullptr;
    return decode(data, size);
}

std::shared_ptr<PictureLoader> loadPixels(const uint32_t* pixels, uint32_t width, uint32_t height,
                                          ColorSpace space) {
    if (!pixels || !pictureSizeAllowed(width, height)) return nullptr;
    if (space != ColorSpace::ABGR8888 && space != ColorSpace::ARGB8888 &&
        space != ColorSpace::ABGR8888S && space != ColorSpace::ARGB8888S)
        return nullptr;
    try {
        auto image = std::make_unique<ImageSurface>(width, height);
        uint32_t* out = image->pixels();
        const size_t count = static_cast<size_t>(width) * height;
        for (size_t i = 0; i < count; ++i) {
            uint32_t a, r, g, b;
            if (space == ColorSpace::ARGB8888 || space == ColorSpace::ARGB8888S) {
                const uint32_t p = pixels[i];
                a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            } else {
                // Bytes R, G, B, A in memory, whatever the machine's byte order.
                uint8_t bytes[4];
                std::memcpy(bytes, &pixels[i], 4);
                r = bytes[0], g = bytes[1], b = bytes[2], a = bytes[3];
            }
            if (space == ColorSpace::ABGR8888S || space == ColorSpace::ARGB8888S) {
                out[i] = premultiplied(a, r, g, b);
            } else {
                // Already premultiplied: colour channels can't exceed alpha.
                out[i] =
                    (a << 24) | (std::min(r, a) << 16) | (std::min(g, a) << 8) | std::min(b, a);
            }
        }
        image->markDirty();
        return std::make_shared<RasterPicture>(std::move(image));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace tvg::detail
