// Reads a checked SVG document (svg_check.h) into the layer's own paints: shapes, groups,
// transforms, fills and strokes, gradients, clip paths, masks, `use`, nested viewports, images
// from data: URLs and the CSS of <style>. Text, filters, markers, patterns and animation are left
// out: what they would draw is not drawn, everything else is.
#pragma once

#include <memory>
#include <string_view>

#include "gui/vg/svg_document.h"

namespace tvg::detail {

// nullptr when the markup is not an SVG document or its size is unusable.
std::unique_ptr<SvgDocument> readSvg(std::string_view markup);

}  // namespace tvg::detail
