/*
 * Wraps a zeroed vector of 32-bit pixels in a cairo surface that borrows the vector's memory, so
 * pixels can be written directly and then painted, scaled, into a box. Pixel writes have to be
 * followed by markDirty before the next draw.
 */
#include "gui/vg/image_surface.h"

#include <cstddef>
#include <new>

namespace tvg::detail {

ImageSurface::ImageSurface(uint32_t width, uint32_t height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, 0u) {
    surface_ = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels_.data()), CAIRO_FORMAT_ARGB32,
        static_cast<int>(width), static_cast<int>(height), static_cast<int>(width * 4));
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        // The destructor doesn't run when a constructor throws, so the surface is released here.
        cairo_surface_destroy(surface_);
        throw std::bad_alloc();
    }
}

ImageSurface::~ImageSurface() { cairo_surface_destroy(surface_); }

void ImageSurface::markDirty() { cairo_surface_mark_dirty(surface_); }

void ImageSurface::draw(cairo_t* cr, float w, float h, double opacity) const {
    if (w <= 0 || h <= 0 || width_ == 0 || height_ == 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    // An image 200 pixels wide drawn with w = 50 gets a factor of 0.25; the guard above rules out
    // division by zero.
    cairo_scale(cr, w / width_, h / height_);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    // Pad keeps the edges crisp instead of fading them into transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, opacity);
    cairo_restore(cr);
}

}  // namespace tvg::detail
