// Masking as a pixel operation: the content keeps what the mask's alpha or luma lets through.
#pragma once

#include "gui/vg/scene_effects.h"
#include "gui/vg/vector_graphics.h"

namespace tvg::detail {

// Both views have the same size. Luma is that of the mask's premultiplied colour, so where the
// mask is transparent its luma is 0.
void applyMask(const PixelView& content, const PixelView& mask, MaskMethod method);

}  // namespace tvg::detail
