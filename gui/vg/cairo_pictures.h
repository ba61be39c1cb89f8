// The cairo back end's drawing of picture content: decoded pixels and animation frames rendered
// at device resolution. SVG documents are paints of the layer: the rasteriser draws them.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "gui/vg/picture_loader.h"

namespace tvg::detail {

// Draws the content stretched over the box (0, 0, w, h) of cr's user space.
void drawPictureContent(cairo_t* cr, const PictureLoader& loader, float w, float h, uint32_t frame,
                        double opacity);

}  // namespace tvg::detail
