// Texts that keep within their box's width: drawn smaller, down to a least size, and past that
// cut short with an ellipsis. A layout asks for it with the text key "minSize".
#pragma once

#include <string>

#include "gui/vg/vector_graphics.h"

namespace orvane::gui {

struct TextFit {
    float size = 14;    // the size the text is drawn at when it fits
    float minSize = 0;  // the least size; 0: the text is not fitted
    float width = 0;    // the box's width
};

// Shows `s` in `text` at the fit's size, or smaller, or cut with an ellipsis, so that its ink
// is no wider than the box.
void showFitted(tvg::Text* text, const std::string& s, const TextFit& fit);

}  // namespace orvane::gui
