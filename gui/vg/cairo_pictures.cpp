#include "gui/vg/cairo_pictures.h"

#include <cmath>

namespace tvg::detail {

namespace {

void drawImage(cairo_t* cr, const PixelImage& image, float w, float h, double opacity) {
    if (image.width == 0 || image.height == 0) return;
    // The surface only wraps the pixels; cairo reads them and writes nothing.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels.data())),
        CAIRO_FORMAT_ARGB32, static_cast<int>(image.width), static_cast<int>(image.height),
        static_cast<int>(image.width * 4));
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_clip(cr);
        cairo_scale(cr, w / image.width, h / image.height);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_pattern_t* pattern = cairo_get_source(cr);
        // Pad keeps the edges crisp instead of fading them into transparency.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
        cairo_paint_with_alpha(cr, opacity);
        cairo_restore(cr);
    }
    cairo_surface_destroy(surface);
}

}  // namespace

void drawPictureContent(cairo_t* cr, const PictureLoader& loader, float w, float h, uint32_t frame,
                        double opacity) {
    if (w <= 0 || h <= 0) return;
    if (const PixelImage* image = loader.image()) {
        drawImage(cr, *image, w, h, opacity);
    } else if (!loader.svg()) {
        // Pixels of the box on the device: the lengths of the transformed unit axes.
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        const double pw = std::ceil(w * std::hypot(m.xx, m.yx));
        const double ph = std::ceil(h * std::hypot(m.xy, m.yy));
        if (!(pw >= 1 && ph >= 1)) return;
        const auto side = [](double v) { return static_cast<uint32_t>(std::fmin(v, 1 << 20)); };
        if (auto image = loader.frame(frame, side(pw), side(ph)))
            drawImage(cr, *image, w, h, opacity);
    }
}

}  // namespace tvg::detail
