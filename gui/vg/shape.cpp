// Shape: path, solid or gradient fill, stroke.
#include <cmath>
#include <new>

#include "gui/vg/paint_state.h"

namespace tvg {

using detail::PaintAccess;
using detail::ShapeState;

namespace {

// The path methods run this before they touch the state, so a refused NaN or infinity leaves both
// the path and the change mark as they were.
bool finite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Fetching the state is also what marks it as changed, so the setters need no separate
// notification. Code that only reads a shape should not go through here.
ShapeState& shapeOf(Shape* s) {
    // Every caller changes what the paint draws.
    auto& state = PaintAccess::as<ShapeState>(*s);
    detail::markChanged(state);
    return state;
}

// Path edits may allocate; running out of memory is reported instead of thrown.
template <typename F>
Result edit(F f) {
    // The public methods are noexcept, so an exception that got past them would end the program.
    // Only std::bad_alloc is turned into a result.
    try {
        f();
        return Result::Success;
    } catch (const std::bad_alloc&) {
        return Result::FailedAllocation;
    }
}

}  // namespace

namespace detail {

// Path, colour, rule and stroke are copied by assignment, while each gradient has a single owner
// and must be duplicated. Only the fields assigned here are carried over.
std::unique_ptr<PaintState> ShapeState::copyContent() const {
    auto copy = std::make_unique<ShapeState>();
    copy->path = path;
    copy->colour = colour;
    if (gradient) {
        copy->gradient.reset(gradient->duplicate());
        // A failed duplicate becomes an exception, so the caller never receives a copy that
        // silently lost its gradient. The partial copy is freed as the exception unwinds.
        if (!copy->gradient) throw std::bad_alloc();
    }
    copy->rule = rule;
    copy->stroke = stroke;
    if (strokeGradient) {
        copy->strokeGradient.reset(strokeGradient->duplicate());
        if (!copy->strokeGradient) throw std::bad_alloc();
    }
    return copy;
}

}  // namespace detail

Shape* Shape::gen() noexcept {
    try {
        // Creating the state can throw, and this function may not, so running out of memory gives
        // a null pointer.
        return static_cast<Shape*>(PaintAccess::make(std::make_unique<ShapeState>()));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Result Shape::reset() noexcept {
    // Only the path goes; colours, gradients, fill rule and stroke settings stay for the next
    // path.
    shapeOf(this).path.clear();
    return Result::Success;
}

Result Shape::moveTo(float x, float y) noexcept {
    if (!finite({x, y})) return Result::InvalidArguments;
    return edit([&] { shapeOf(this).path.moveTo(x, y); });
}

Result Shape::lineTo(float x, float y) noexcept {
    if (!finite({x, y})) return Result::InvalidArguments;
    return edit([&] { shapeOf(this).path.lineTo(x, y); });
}

Result Shape::cubicTo(float cx1, float cy1, float cx2, float cy2, float x, float y) noexcept {
    if (!finite({cx1, cy1, cx2, cy2, x, y})) return Result::InvalidArguments;
    return edit([&] { shapeOf(this).path.cubicTo(cx1, cy1, cx2, cy2, x, y); });
}

Result Shape::close() noexcept {
    return edit([&] { shapeOf(this).path.close(); });
}

Result Shape::appendRect(float x, float y, float w, float h, float rx, float ry) noexcept {
    if (!finite({x, y, w, h, rx, ry})) return Result::InvalidArguments;
    return edit([&] { shapeOf(this).path.appendRect(x, y, w, h, rx, ry); });
}

Result Shape::appendCircle(float cx, float cy, float rx, float ry) noexcept {
    if (!finite({cx, cy, rx, ry})) return Result::InvalidArguments;
    return edit([&] { shapeOf(this).path.appendEllipse(cx, cy, rx, ry); });
}

Result Shape::fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a) noexcept {
    ShapeState& s = shapeOf(this);
    s.colour = {r, g, b, a};
    // The solid colour replaces any gradient, so whichever fill was set last is the one in effect.
    s.gradient.reset();
    return Result::Success;
}

Result Shape::fill(Fill* gradient) noexcept {
    if (!gradient) return Result::InvalidArguments;
    // The shape takes ownership and frees the gradient it held before. The caller must not free
    // the new one or give it to a second owner.
    shapeOf(this).gradient.reset(gradient);
    return Result::Success;
}

Result Shape::fill(FillRule rule) noexcept {
    shapeOf(this).rule = rule;
    return Result::Success;
}

Result Shape::strokeFill(Fill* gradient) noexcept {
    if (!gradient) return Result::InvalidArguments;
    // This is a separate owner from the fill's gradient, so the same object can't serve as both;
    // duplicate it first.
    shapeOf(this).strokeGradient.reset(gradient);
    return Result::Success;
}

Result Shape::strokeWidth(float width) noexcept {
    // Zero is accepted. The finite test is needed because NaN < 0 is false and would pass the
    // second check.
    if (!std::isfinite(width) || width < 0) return Result::InvalidArguments;
    shapeOf(this).stroke.width = width;
    return Result::Success;
}

Result Shape::strokeFill(uint8_t r, uint8_t g, uint8_t b, uint8_t a) noexcept {
    shapeOf(this).stroke.colour = {r, g, b, a};
    // As with the fill, a solid stroke colour drops the stroke gradient.
    shapeOf(this).strokeGradient.reset();
    return Result::Success;
}

Result Shape::strokeCap(StrokeCap cap) noexcept {
    shapeOf(this).stroke.cap = cap;
    return Result::Success;
}

Result Shape::strokeJoin(StrokeJoin join) noexcept {
    shapeOf(this).stroke.join = join;
    return Result::Success;
}

Result Shape::strokeMiterlimit(float limit) noexcept {
    if (!std::isfinite(limit) || limit < 0) return Result::InvalidArguments;
    shapeOf(this).stroke.miterLimit = limit;
    return Result::Success;
}

Result Shape::strokeDash(const float* pattern, uint32_t count, float offset) noexcept {
    detail::Stroke& stroke = shapeOf(this).stroke;
    // A null or empty pattern is a valid request: it returns the stroke to a solid line.
    if (!pattern || count == 0) {
        stroke.dashes.clear();
        stroke.dashOffset = 0;
        return Result::Success;
    }
    // Every length must be usable, and the pattern must advance.
    float total = 0;
    // Nothing is written until the whole pattern has passed, so a refused one leaves the previous
    // dashes in place.
    for (uint32_t i = 0; i < count; ++i) {
        if (!std::isfinite(pattern[i]) || pattern[i] < 0) return Result::InvalidArguments;
        total += pattern[i];
    }
    // Single zeros are fine, but {0, 0} adds up to 0 and a dash walk over it would never move
    // forward.
    if (!(total > 0) || !std::isfinite(offset)) return Result::InvalidArguments;
    return edit([&] {
        // The lengths are copied, so the caller's array need not outlive the call. Assigning first
        // means that a failed allocation leaves the old offset.
        stroke.dashes.assign(pattern, pattern + count);
        stroke.dashOffset = offset;
    });
}

}  // namespace tvg
