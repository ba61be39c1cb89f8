// Fonts and pictures in a build without the libraries that read them: every load reports
// "unsupported" (Result::NonSupport), and nothing is ever decoded.
#include "gui/vg/font_face.h"
#include "gui/vg/picture_loader.h"

namespace tvg::detail {

bool fontsSupported() { return false; }
bool picturesSupported() { return false; }

// No face is ever made, so the members below are never reached.
struct FontFace::Impl {
    GlyphOutline blank;
};

std::shared_ptr<FontFace> FontFace::load(const uint8_t*, size_t, bool) { return nullptr; }
FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontFace::~FontFace() = default;
float FontFace::unitsPerEm() const { return 1; }
float FontFace::ascent() const { return 0; }
float FontFace::descent() const { return 0; }
float FontFace::lineGap() const { return 0; }
uint32_t FontFace::glyphIndex(char32_t) const { return 0; }
const GlyphOutline& FontFace::glyph(uint32_t) const { return impl_->blank; }
float FontFace::kerning(uint32_t, uint32_t) const { return 0; }

std::shared_ptr<PictureLoader> loadPng(const uint8_t*, size_t) { return nullptr; }
std::shared_ptr<PictureLoader> loadJpg(const uint8_t*, size_t) { return nullptr; }
std::shared_ptr<PictureLoader> loadPixels(const uint32_t*, uint32_t, uint32_t, ColorSpace) {
    return nullptr;
}
std::shared_ptr<PictureLoader> loadSvg(const uint8_t*, size_t, const std::string&) {
    return nullptr;
}
std::shared_ptr<PictureLoader> loadLottie(const uint8_t*, size_t, const std::string&) {
    return nullptr;
}
std::shared_ptr<PictureLoader> loadPicture(std::string_view, const uint8_t*, size_t,
                                           const std::string&) {
    return nullptr;
}

}  // namespace tvg::detail
