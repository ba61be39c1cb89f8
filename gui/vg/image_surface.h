// A block of premultiplied ARGB pixels that cairo can draw: decoded images and Lottie frames.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace tvg::detail {

class ImageSurface {
public:
    // Cleared to transparent. Throws std::bad_alloc when the pixels don't fit.
    ImageSurface(uint32_t width, uint32_t height);
    ~ImageSurface();
    ImageSurface(const ImageSurface&) = delete;
    ImageSurface& operator=(const ImageSurface&) = delete;

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    // Rows of `width()` words, top to bottom, no padding.
    uint32_t* pixels() { return pixels_.data(); }
    // Call after writing the pixels.
    void markDirty();
    // Stretches the image over the box (0, 0, w, h) of cr's user space.
    void draw(cairo_t* cr, float w, float h, double opacity) const;

private:
    uint32_t width_;
    uint32_t height_;
    std::vector<uint32_t> pixels_;
    cairo_surface_t* surface_ = nullptr;
};

}  // namespace tvg::detail
