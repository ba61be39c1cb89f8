// What one layout may demand of the renderer. A plug-in loads layouts that others wrote, so a
// small document must not be able to freeze or exhaust the host: each limit is refused at load
// with a layout error that names it.
#pragma once

#include <cstddef>
#include <string>

#include "gui/layout_values.h"

namespace orvane::gui {

// Bytes of one text: a text layer's text, a format, a mark, and any text made from a format.
constexpr size_t kMaxTextBytes = 4096;
// Either side of the design size, in design units.
constexpr float kMaxDesignSide = 8192;
// Effects on one layer.
constexpr size_t kMaxLayerEffects = 16;
// Layers of one layout: the document's, the parts controls make for themselves, and masks.
constexpr int kMaxLayers = 10000;
// Bytes of the layout's font files together, each file counted once.
constexpr size_t kMaxFontBytes = size_t{64} << 20;

// `str` for a text of the layout: fails at path + "." + key when it is longer than
// kMaxTextBytes.
std::string layoutText(const Json& json, const char* key, const std::string& fallback,
                       const std::string& path);

// A text made while the GUI runs, cut to kMaxTextBytes at a character boundary.
std::string boundedText(std::string text);

}  // namespace orvane::gui
