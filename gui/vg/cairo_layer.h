// Offscreen layers of the cairo back end: premultiplied pixels covering a box of device pixels,
// with a cairo context that draws into them in device coordinates.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "gui/vg/path.h"
#include "gui/vg/scene_effects.h"

namespace tvg::detail {

// A box of whole device pixels, [x0, x1) x [y0, y1).
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    PixelBox expanded(int by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
    PixelBox intersected(const PixelBox& o) const;
};

// The pixels a box touches; empty for an empty box.
PixelBox toPixels(const Box& b);

// A cairo context on pixels whose (0, 0) is the device pixel (ox, oy).
struct Context {
    cairo_t* cr;
    int ox;
    int oy;
};

// The device pixels the context can still draw on (its clip).
PixelBox visibleBox(const Context& c);

// Pixel buffers of layers, kept from frame to frame so that a steady scene draws without
// allocating (and faulting in) fresh memory.
class BufferPool {
public:
    // A cleared buffer of that many words.
    std::vector<uint32_t> take(size_t words);
    void give(std::vector<uint32_t> buffer);

private:
    static constexpr size_t kKept = 8;
    std::vector<std::vector<uint32_t>> free_;
};

// Premultiplied ARGB pixels covering a device box, cleared.
class Layer {
public:
    Layer(const PixelBox& box, BufferPool& pool);
    ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    bool ok() const { return cairo_status(cr_) == CAIRO_STATUS_SUCCESS; }
    Context context() const { return {cr_, box_.x0, box_.y0}; }
    cairo_surface_t* surface() const { return surface_; }
    // The pixels for direct access; call markDirty after changing them.
    PixelView pixels();
    void markDirty() { cairo_surface_mark_dirty(surface_); }

private:
    PixelBox box_;
    BufferPool& pool_;
    std::vector<uint32_t> pixels_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

}  // namespace tvg::detail
