// Where a paint can put pixels: conservative device-space bounds, used to size offscreen layers.
#pragma once

#include "gui/vg/paint_state.h"

namespace tvg::detail {

// Bounds of everything the paint draws under the parent transform, with its stroke, effects,
// clip and mask taken into account; empty when it draws nothing.
Box paintBounds(const Paint& paint, const Matrix& parent);

// Device pixels by which the scene's effects spread its content (0 for other paints).
int sceneEffectSpread(const PaintState& state, const Matrix& world);

}  // namespace tvg::detail
