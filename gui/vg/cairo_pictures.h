// The cairo back end's drawing of picture content: decoded pixels, animation frames rendered at
// device resolution, and SVG documents drawn by librsvg as vectors.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "gui/vg/picture_loader.h"

namespace tvg::detail {

// Draws the content stretched over the box (0, 0, w, h) of cr's user space.
void drawPictureContent(cairo_t* cr, const PictureLoader& loader, float w, float h, uint32_t frame,
                        double opacity);

}  // namespace tvg::detail
