/*
 * Reads fonts through FreeType and caches the glyphs it has read. Loading opens a library and a
 * face of its own for each font, so fonts share no FreeType object and each has its own lock. A
 * glyph is read on first request: FreeType walks its outline through four callbacks that build a
 * Path, and the result stays cached as long as the face. Line metrics are stored once during
 * loading and read without the lock, while character, glyph and kerning lookups take it because
 * they use the FreeType face.
 */
#include "gui/vg/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <mutex>
#include <unordered_map>
#include <vector>

namespace tvg::detail {

bool fontsSupported() { return true; }

struct FontFace::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<uint8_t> bytes;  // the font's data when copied
    float ascent = 0, descent = 0, lineGap = 0;
    bool hasKerning = false;
    // FreeType faces are not thread-safe; the cache hands out references that stay valid.
    mutable std::mutex mutex;
    // Growing an unordered_map does not move its elements and nothing here erases one, so a
    // reference from glyph() holds after the lock is released. Another container, or trimming the
    // cache, would break that.
    mutable std::unordered_map<uint32_t, GlyphOutline> glyphs;

    // The face must go before the library it was opened with. The bytes are a member, freed only
    // after this body, so they outlive the face that reads them. The null checks serve a load that
    // failed half way.
    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

// Passed to the callbacks as their user pointer. FreeType gives them no current point, so last
// keeps it for conicTo; open tells whether a contour still has to be closed.
struct OutlineSink {
    Path* path;
    bool open = false;
    FT_Vector last{};
};

Point toPoint(const FT_Vector* v) { return {static_cast<float>(v->x), static_cast<float>(v->y)}; }

int moveTo(const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    // FreeType does not announce the end of a contour, so the next one closes it, and glyph()
    // closes the last.
    if (sink->open) sink->path->close();
    sink->path->moveTo(static_cast<float>(to->x), static_cast<float>(to->y));
    sink->open = true;
    sink->last = *to;
    return 0;
}

int lineTo(const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    sink->path->lineTo(static_cast<float>(to->x), static_cast<float>(to->y));
    sink->last = *to;
    return 0;
}

// A quadratic segment as the cubic with the same curve.
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    // Each cubic control point lies two thirds of the way from an end point to the quadratic one:
    // with x of 0, 30 and 90 for p0, c and p3, they get x of 20 and 50.
    const Point p0 = toPoint(&sink->last);
    const Point c = toPoint(control);
    const Point p3 = toPoint(to);
    sink->path->cubicTo(p0.x + 2.0f / 3.0f * (c.x - p0.x), p0.y + 2.0f / 3.0f * (c.y - p0.y),
                        p3.x + 2.0f / 3.0f * (c.x - p3.x), p3.y + 2.0f / 3.0f * (c.y - p3.y), p3.x,
                        p3.y);
    sink->last = *to;
    return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    sink->path->cubicTo(static_cast<float>(c1->x), static_cast<float>(c1->y),
                        static_cast<float>(c2->x), static_cast<float>(c2->y),
                        static_cast<float>(to->x), static_cast<float>(to->y));
    sink->last = *to;
    return 0;
}

}  // namespace

std::shared_ptr<FontFace> FontFace::load(const uint8_t* data, size_t size, bool copy) {
    // The size is cast to FT_Long below, which has only 32 bits on some platforms; the limit keeps
    // it positive there.
    if (!data || size == 0 || size > 0x7fffffff) return nullptr;
    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->library) != 0) return nullptr;
    // A memory face keeps reading its buffer after it is opened, so FreeType must be given the
    // copy and not the caller's data.
    if (copy) {
        impl->bytes.assign(data, data + size);
        data = impl->bytes.data();
    }
    if (FT_New_Memory_Face(impl->library, data, static_cast<FT_Long>(size), 0, &impl->face) != 0)
        return nullptr;
    FT_Face face = impl->face;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;
    if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
        impl->ascent = hhea->Ascender;
        impl->descent = hhea->Descender;
        impl->lineGap = hhea->Line_Gap;
    } else {
        impl->ascent = face->ascender;
        impl->descent = face->descender;
        // The descender is negative, so the difference is the full line extent: a height of 1200
        // with 900 and -200 leaves a gap of 1200 - 1100 = 100.
        impl->lineGap = static_cast<float>(face->height - (face->ascender - face->descender));
    }
    impl->hasKerning = FT_HAS_KERNING(face);
    return std::shared_ptr<FontFace>(new FontFace(std::move(impl)));
}

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontFace::~FontFace() = default;

float FontFace::unitsPerEm() const { return impl_->face->units_per_EM; }
float FontFace::ascent() const { return impl_->ascent; }
float FontFace::descent() const { return impl_->descent; }
float FontFace::lineGap() const { return impl_->lineGap; }

uint32_t FontFace::glyphIndex(char32_t codepoint) const {
    std::lock_guard lock(impl_->mutex);
    // FreeType returns 0 for a character the font lacks, which is the index of its missing-glyph
    // shape.
    return FT_Get_Char_Index(impl_->face, codepoint);
}

const GlyphOutline& FontFace::glyph(uint32_t index) const {
    std::lock_guard lock(impl_->mutex);
    auto found = impl_->glyphs.find(index);
    if (found != impl_->glyphs.end()) return found->second;
    // The entry is made before loading, so a glyph that fails is cached as an empty outline and
    // not tried again.
    GlyphOutline& outline = impl_->glyphs[index];
    FT_Face face = impl_->face;
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return outline;
    // Set before the format check, so a glyph without an outline still moves the pen. With
    // FT_LOAD_NO_SCALE the value is in font units.
    outline.advance = static_cast<float>(face->glyph->advance.x);
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return outline;
    OutlineSink sink{&outline.path};
    FT_Outline_Funcs funcs{};
    funcs.move_to = moveTo;
    funcs.line_to = lineTo;
    funcs.conic_to = conicTo;
    funcs.cubic_to = cubicTo;
    // A partly built path is dropped and the box stays as it was, but the advance is kept.
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink) != 0) {
        outline.path.clear();
        return outline;
    }
    if (sink.open) outline.path.close();
    outline.box = outline.path.bounds(identityMatrix());
    return outline;
}

float FontFace::kerning(uint32_t left, uint32_t right) const {
    // Written only during loading, so it can be read before the lock is taken.
    if (!impl_->hasKerning) return 0;
    std::lock_guard lock(impl_->mutex);
    FT_Vector delta{};
    if (FT_Get_Kerning(impl_->face, left, right, FT_KERNING_UNSCALED, &delta) != 0) return 0;
    return static_cast<float>(delta.x);
}

}  // namespace tvg::detail
