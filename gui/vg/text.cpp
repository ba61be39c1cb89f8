// Text: a UTF-8 string in a registered font, laid out in a box and drawn as glyph outlines.
#include <cmath>
#include <cstring>
#include <new>

#include "gui/vg/engine_state.h"
#include "gui/vg/paint_state.h"

namespace tvg {

using detail::PaintAccess;
using detail::TextState;

namespace {

// Gives the setters write access to the state behind a Text. The paint is marked changed before
// new values are written, so callers check their arguments first; a rejected call then leaves both
// mark and state alone.
TextState& textOf(Text* t) {
    // Every caller changes what the paint draws.
    auto& state = PaintAccess::as<TextState>(*t);
    detail::markChanged(state);
    return state;
}

bool finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

}  // namespace

namespace detail {

// The cached layout is not carried over, only the inputs it is computed from and the colour.
std::unique_ptr<PaintState> TextState::copyContent() const {
    auto copy = std::make_unique<TextState>();
    copy->font = font;
    copy->style = style;
    copy->colour = colour;
    return copy;
}

// Lays the text out on first use and keeps the result until a setter invalidates it. The flag is
// set last, so if layoutText throws, the next call tries again. Without a font the layout is
// empty.
const TextLayout& TextState::layout() const {
    if (!layoutValid_) {
        layout_ = font ? layoutText(*font, style) : TextLayout{};
        layoutValid_ = true;
    }
    return layout_;
}

}  // namespace detail

Text* Text::gen() noexcept {
    try {
        return static_cast<Text*>(PaintAccess::make(std::make_unique<TextState>()));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Result Text::font(const char* name) noexcept {
    if (!name) return Result::InvalidArguments;
    try {
        // The lookup comes before the state is touched, so an unknown name leaves the previous
        // font in place.
        auto face = detail::findFont(name);
        if (!face) return Result::InsufficientCondition;
        TextState& s = textOf(this);
        s.font = std::move(face);
        s.invalidate();
        return Result::Success;
    } catch (const std::bad_alloc&) {
        return Result::FailedAllocation;
    }
}

Result Text::size(float points) noexcept {
    // Zero is accepted and gives an empty layout; NaN and infinities are refused.
    if (!std::isfinite(points) || points < 0) return Result::InvalidArguments;
    TextState& s = textOf(this);
    s.style.points = points;
    s.invalidate();
    return Result::Success;
}

Result Text::text(const char* utf8) noexcept {
    try {
        TextState& s = textOf(this);
        s.style.utf8 = utf8 ? utf8 : "";
        s.invalidate();
        return Result::Success;
    } catch (const std::bad_alloc&) {
        return Result::FailedAllocation;
    }
}

Result Text::fill(uint8_t r, uint8_t g, uint8_t b) noexcept {
    // layoutText is given no colour, so the cached layout stays valid here.
    textOf(this).colour = {r, g, b, 255};
    return Result::Success;
}

Result Text::layout(float w, float h) noexcept {
    // A zero side means no box on that axis: alignment then works around the origin, and a zero
    // width also turns wrapping off.
    if (!finite(w, h) || w < 0 || h < 0) return Result::InvalidArguments;
    TextState& s = textOf(this);
    s.style.boxWidth = w;
    s.style.boxHeight = h;
    s.invalidate();
    return Result::Success;
}

Result Text::align(float x, float y) noexcept {
    if (!finite(x, y)) return Result::InvalidArguments;
    TextState& s = textOf(this);
    s.style.alignX = x;
    s.style.alignY = y;
    s.invalidate();
    return Result::Success;
}

Result Text::wrap(TextWrap mode) noexcept {
    TextState& s = textOf(this);
    s.style.wordWrap = mode == TextWrap::Word;
    s.invalidate();
    return Result::Success;
}

Result Text::spacing(float letter, float line) noexcept {
    // Both are factors, so 1 keeps the font's own spacing. The letter factor scales advances but
    // not kerning.
    if (!finite(letter, line) || letter < 0 || line < 0) return Result::InvalidArguments;
    TextState& s = textOf(this);
    s.style.letterSpacing = letter;
    s.style.lineSpacing = line;
    s.invalidate();
    return Result::Success;
}

Result Text::load(const char* name, const char* data, uint32_t size, const char* mimeType,
                  bool copy) noexcept {
    if (!name || !*name || !data || size == 0) return Result::InvalidArguments;
    // A null or empty type skips this check; otherwise the match is case-sensitive, so "TTF" is
    // refused.
    if (mimeType && *mimeType && std::strcmp(mimeType, "ttf") != 0 &&
        std::strcmp(mimeType, "otf") != 0)
        return Result::NonSupport;
    if (!detail::engineRunning()) return Result::InsufficientCondition;
    if (!detail::fontsSupported()) return Result::NonSupport;
    try {
        auto face = detail::FontFace::load(reinterpret_cast<const uint8_t*>(data), size, copy);
        if (!face) return Result::Unknown;
        return detail::registerFont(name, std::move(face));
    } catch (const std::bad_alloc&) {
        return Result::FailedAllocation;
    }
}

}  // namespace tvg
