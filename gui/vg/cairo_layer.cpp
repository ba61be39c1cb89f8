/*
 * Turns float boxes and cairo clips into whole device pixels, and gives offscreen drawing its
 * memory. A Layer takes a zeroed buffer from the pool, wraps it in a cairo surface and context,
 * and hands it back when destroyed, so the pool must outlive its layers.
 */
#include "gui/vg/cairo_layer.h"

#include <algorithm>
#include <cmath>

namespace tvg::detail {

PixelBox PixelBox::intersected(const PixelBox& o) const {
    // Boxes that don't overlap give x1 <= x0 or y1 <= y0, which empty() recognises.
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

PixelBox toPixels(const Box& b) {
    if (b.empty()) return {};
    // Clamped so that huge coordinates can't overflow; the visible area cuts them down anyway.
    static constexpr float kLimit = 1 << 24;
    auto lo = [](float v) { return static_cast<int>(std::floor(std::clamp(v, -kLimit, kLimit))); };
    auto hi = [](float v) { return static_cast<int>(std::ceil(std::clamp(v, -kLimit, kLimit))); };
    // Rounds outwards: 1.2 to 3.1 becomes 1 to 4.
    return {lo(b.x0), lo(b.y0), hi(b.x1), hi(b.y1)};
}

PixelBox visibleBox(const Context& c) {
    double x0, y0, x1, y1;
    cairo_save(c.cr);
    // Under the identity matrix the extents come out in surface pixels, not user units; adding ox
    // and oy makes them device pixels.
    cairo_identity_matrix(c.cr);
    cairo_clip_extents(c.cr, &x0, &y0, &x1, &y1);
    cairo_restore(c.cr);
    return {static_cast<int>(std::floor(x0)) + c.ox, static_cast<int>(std::floor(y0)) + c.oy,
            static_cast<int>(std::ceil(x1)) + c.ox, static_cast<int>(std::ceil(y1)) + c.oy};
}

std::vector<uint32_t> BufferPool::take(size_t words) {
    std::vector<uint32_t> buffer;
    if (!free_.empty()) {
        buffer = std::move(free_.back());
        free_.pop_back();
    }
    // Zeroes old contents too, and allocates only when the reused capacity is too small.
    buffer.assign(words, 0u);
    return buffer;
}

void BufferPool::give(std::vector<uint32_t> buffer) {
    if (free_.size() < kKept) free_.push_back(std::move(buffer));
}

Layer::Layer(const PixelBox& box, BufferPool& pool)
    : box_(box), pool_(pool), pixels_(pool.take(static_cast<size_t>(box.width()) * box.height())) {
    surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels_.data()),
                                                   CAIRO_FORMAT_ARGB32, box.width(), box.height(),
                                                   box.width() * 4);
    cr_ = cairo_create(surface_);
}

Layer::~Layer() {
    // The surface points into pixels_, so it must go before the buffer is given away.
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    pool_.give(std::move(pixels_));
}

PixelView Layer::pixels() {
    // Finishes pending cairo drawing before the memory is accessed directly.
    cairo_surface_flush(surface_);
    return {pixels_.data(), box_.width(), box_.height(), box_.width()};
}

}  // namespace tvg::detail
