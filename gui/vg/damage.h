// What a canvas redraws: the device areas where the scene graph changed since the last draw.
// Every change to a paint marks it (and flags its holders); a draw walks the flagged paths only,
// refreshing each paint's drawn bounds, which the rasteriser also uses to skip what lies outside
// the area it draws.
#pragma once

#include <list>
#include <vector>

#include "gui/vg/paint_state.h"
#include "gui/vg/rasteriser.h"

namespace tvg::detail {

// Adds to `damage` where each changed paint was drawn and where it will be drawn now, refreshes
// the drawn bounds of every paint it passes and clears their marks.
void collectDamage(const std::list<Paint*>& paints, std::vector<Box>& damage);

// Refreshes the drawn bounds of a paint and everything inside it under the parent transform, for
// paints that are drawn but held by no canvas (an SVG document's paints); returns its bounds.
Box refreshBounds(const Paint& paint, const Matrix& parent);

// The damage as a few whole-pixel areas inside a width x height target, near and overlapping
// areas merged.
std::vector<DrawArea> damageAreas(const std::vector<Box>& damage, int width, int height);

}  // namespace tvg::detail
