// A TrueType/OpenType font read with FreeType: metrics, kerning and glyph outlines in font units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gui/vg/path.h"

namespace tvg::detail {

// One glyph in font units, y pointing up.
struct GlyphOutline {
    Path path;
    Box box;  // of the outline's points; empty for blank glyphs
    float advance = 0;
};

// Whether this build reads fonts at all (a build without FreeType does not).
bool fontsSupported();

class FontFace {
public:
    // nullptr when the data is not a font. Without copy the data must outlive the face.
    static std::shared_ptr<FontFace> load(const uint8_t* data, size_t size, bool copy);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    float unitsPerEm() const;
    // Line metrics of the hhea table (descent is negative).
    float ascent() const;
    float descent() const;
    float lineGap() const;

    uint32_t glyphIndex(char32_t codepoint) const;
    // The outline stays valid as long as the face.
    const GlyphOutline& glyph(uint32_t index) const;
    // Horizontal kerning of the pair from the font's kern table, in font units.
    float kerning(uint32_t left, uint32_t right) const;

private:
    struct Impl;
    explicit FontFace(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tvg::detail
