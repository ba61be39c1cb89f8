// Lays a UTF-8 text out in lines of glyphs: size in points, box, alignment or anchor, word wrap,
// letter and line spacing, kerning. No complex shaping.
#pragma once

#include <string>
#include <vector>

#include "gui/vg/font_face.h"

namespace tvg::detail {

struct TextStyle {
    float points = 0;
    std::string utf8;
    float boxWidth = 0;  // 0: no box on that axis
    float boxHeight = 0;
    float alignX = 0;
    float alignY = 0;
    bool wordWrap = false;
    float letterSpacing = 1;
    float lineSpacing = 1;
};

struct PlacedGlyph {
    const GlyphOutline* outline = nullptr;
    float x = 0;  // pen position on the baseline, in the text's coordinates
    float y = 0;
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    float scale = 0;  // text units per font unit; glyph y flips (font y points up)
    Box ink;          // bounds of the glyph outlines
    int lines = 0;
};

// Pixels per point.
constexpr float kPixelsPerPoint = 96.0f / 72.0f;

TextLayout layoutText(const FontFace& face, const TextStyle& style);

}  // namespace tvg::detail
