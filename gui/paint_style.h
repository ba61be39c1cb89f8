// Fills and strokes of layout shapes: a colour or a gradient placed in the caller's box, and a
// stroke object. Text styles and parameter references are members of Gui::Impl.
#pragma once

#include <string>

#include "engine/project/project.h"
#include "gui/vg/vector_graphics.h"

namespace orvane::gui {

// `value` is a colour text or a gradient object; gradient points are fractions of (w, h).
void applyFill(tvg::Shape* shape, const Json& value, float w, float h, const std::string& path);
// {"color", "width", "cap"}.
void applyStroke(tvg::Shape* shape, const Json& value, const std::string& path);

}  // namespace orvane::gui
