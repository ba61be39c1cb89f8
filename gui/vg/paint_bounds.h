// Where a paint can put pixels: conservative device-space bounds, used to size offscreen layers
// and to find what a change redraws (damage.h keeps each paint's bounds).
#pragma once

#include "gui/vg/paint_state.h"

namespace tvg::detail {

// Bounds of everything the paint draws under the parent transform, with its stroke, effects,
// clip and mask taken into account; empty when it draws nothing.
Box paintBounds(const Paint& paint, const Matrix& parent);

// Bounds of what a shape, picture or text draws itself under its full transform m (empty for a
// scene, whose bounds are its children's).
Box contentBounds(const PaintState& state, const Matrix& m);
// Content bounds b cut by the paint's clip and by its mask's bounds (for the mask methods that
// hide what lies outside the mask), grown by the antialiased edge.
Box clippedBounds(const PaintState& state, const Matrix& m, Box b, const Box& maskBounds);

// Device pixels by which the scene's effects spread its content (0 for other paints).
int sceneEffectSpread(const PaintState& state, const Matrix& world);

}  // namespace tvg::detail
