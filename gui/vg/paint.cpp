// Paint: ownership, reference counting, transform, opacity, visibility, clip, mask, blend and deep
// copies.
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "gui/vg/paint_bounds.h"
#include "gui/vg/paint_state.h"

namespace tvg {

using detail::PaintAccess;
using detail::PaintState;

// Takes over the state, which must not be null: the other methods dereference it unchecked.
Paint::Paint(std::unique_ptr<PaintState> state) noexcept : state_(std::move(state)) {}
// Destroying the state releases the clip and mask through ~PaintState. The count isn't looked at
// here; unref and rel decide when to delete.
Paint::~Paint() = default;

Result Paint::transform(const Matrix& m) noexcept {
    if (!detail::isFinite(m)) return Result::InvalidArguments;
    // A bitwise comparison, so 0 and -0 count as different, which costs a redraw at most. Setting
    // an equal matrix marks nothing.
    if (std::memcmp(&state_->transform, &m, sizeof m) != 0) detail::markChanged(*state_);
    state_->transform = m;
    return Result::Success;
}

Matrix Paint::transform() const noexcept { return state_->transform; }

Result Paint::translate(float x, float y) noexcept {
    // Both values are checked before either is stored, so a refused call leaves the old position.
    if (!std::isfinite(x) || !std::isfinite(y)) return Result::InvalidArguments;
    if (x != state_->transform.e13 || y != state_->transform.e23) detail::markChanged(*state_);
    state_->transform.e13 = x;
    state_->transform.e23 = y;
    return Result::Success;
}

Result Paint::bounds(float* x, float* y, float* w, float* h) const noexcept {
    // With the identity as parent, the box is in the space the paint's own transform maps into. It
    // includes the antialiasing margin: a filled, unstroked square from 0 to 10 under an identity
    // transform reports x -1 and width 12. Hidden or fully transparent paints have no bounds, and
    // then the outputs stay untouched.
    const detail::Box b = detail::paintBounds(*this, detail::identityMatrix());
    if (b.empty()) return Result::InsufficientCondition;
    if (x) *x = b.x0;
    if (y) *y = b.y0;
    if (w) *w = b.x1 - b.x0;
    if (h) *h = b.y1 - b.y0;
    return Result::Success;
}

Result Paint::opacity(uint8_t o) noexcept {
    if (o != state_->opacity) detail::markChanged(*state_);
    state_->opacity = o;
    return Result::Success;
}

uint8_t Paint::opacity() const noexcept { return state_->opacity; }

Result Paint::visible(bool on) noexcept {
    if (on != state_->visible) detail::markChanged(*state_);
    state_->visible = on;
    return Result::Success;
}

bool Paint::visible() const noexcept { return state_->visible; }

Result Paint::clip(Shape* clipper) noexcept {
    if (clipper) {
        // The new clip is adopted before the old one is released, so a failure keeps the old clip.
        // Passing the current clip again fails too, as it already has an owner.
        const Result r = PaintAccess::adopt(clipper, this, this, false);
        if (r != Result::Success) return r;
    }
    if (state_->clipper) PaintAccess::release(state_->clipper);
    state_->clipper = clipper;
    detail::markChanged(*state_);
    return Result::Success;
}

// A null target removes the mask whatever the method; a target with MaskMethod::None is refused.
// As with clip, adoption comes first so that a refusal changes nothing.
Result Paint::mask(Paint* target, MaskMethod method) noexcept {
    if (target && method != MaskMethod::None) {
        const Result r = PaintAccess::adopt(target, this, this, false);
        if (r != Result::Success) return r;
    } else if (target) {
        return Result::InvalidArguments;
    }
    if (state_->mask) PaintAccess::release(state_->mask);
    state_->mask = target;
    state_->maskMethod = target ? method : MaskMethod::None;
    detail::markChanged(*state_);
    return Result::Success;
}

Result Paint::blend(BlendMethod method) noexcept {
    // The raw value is compared, so a number cast to the enum from beyond Add is refused.
    if (static_cast<uint8_t>(method) > static_cast<uint8_t>(BlendMethod::Add))
        return Result::InvalidArguments;
    if (method != state_->blend) detail::markChanged(*state_);
    state_->blend = method;
    return Result::Success;
}

// Copies content first, then the common fields, then the clip and mask as duplicates of their own.
// The result has no owner and a count of 0, whatever the original's holders.
Paint* Paint::duplicate() const noexcept {
    Paint* copy = nullptr;
    try {
        std::unique_ptr<PaintState> content = state_->copyContent();
        if (!content) return nullptr;
        content->transform = state_->transform;
        content->opacity = state_->opacity;
        content->visible = state_->visible;
        content->blend = state_->blend;
        copy = PaintAccess::make(std::move(content));
        if (!copy) return nullptr;
        if (copy->state_->type() == detail::PaintType::Scene) {
            // The copied children could not name their holder until the new Paint existed.
            // Adopting them now sets their owner and takes the scene's reference to each.
            for (Paint* child : PaintAccess::as<detail::SceneState>(*copy).children)
                PaintAccess::adopt(child, copy, copy, true);
        }
        if (state_->clipper) {
            Paint* clipper = state_->clipper->duplicate();
            if (!clipper) throw std::bad_alloc();
            copy->clip(static_cast<Shape*>(clipper));
        }
        if (state_->mask) {
            Paint* mask = state_->mask->duplicate();
            if (!mask) throw std::bad_alloc();
            copy->mask(mask, state_->maskMethod);
        }
        return copy;
    } catch (const std::bad_alloc&) {
        // The unowned copy has a count of 0, so rel deletes it along with a clip already attached.
        // If the exception came before make returned, copy is null and rel does nothing.
        rel(copy);
        return nullptr;
    }
}

// A clip or mask has an ownerPaint but isn't a child, so it reports no parent.
Paint* Paint::parent() const noexcept { return state_->isChild ? state_->ownerPaint : nullptr; }

uint16_t Paint::ref() noexcept {
    // The count stops at 65535 instead of wrapping to 0.
    if (state_->refs < std::numeric_limits<uint16_t>::max()) ++state_->refs;
    return state_->refs;
}

uint16_t Paint::unref(bool free) noexcept {
    // The owner's own hold is given up only by the owner (PaintAccess::release).
    if (state_->refs == 0 || (state_->owner && state_->refs == 1)) return state_->refs;
    const uint16_t left = --state_->refs;
    if (left == 0 && free) delete this;
    return left;
}

uint16_t Paint::refCnt() const noexcept { return state_->refs; }

void Paint::rel(Paint* paint) noexcept {
    if (!paint) return;
    // A paint nobody ever referenced has a count of 0, which unref would return unchanged, so it
    // is deleted directly. A paint held only by its owner survives rel.
    if (paint->state_->refs == 0) {
        delete paint;
        return;
    }
    paint->unref(true);
}

namespace detail {

void markChanged(PaintState& state) {
    state.changed = true;
    markHoldersChanged(state);
}

void markHoldersChanged(const PaintState& state) {
    // Every holder up to the top: flags below a hidden scene may stay set across draws, so an
    // already flagged holder says nothing about the ones above it.
    for (Paint* p = state.ownerPaint; p; p = PaintAccess::state(*p).ownerPaint)
        PaintAccess::state(*p).innerChanged = true;
}

PaintState::~PaintState() {
    // Releasing rather than deleting lets a clip or mask live on while someone else holds a
    // reference.
    if (clipper) PaintAccess::release(clipper);
    if (mask) PaintAccess::release(mask);
}

// Every check precedes the first write, so a refused child keeps its state. The walk up the
// holders starts at ownerPaint itself, which also stops a paint from becoming its own clip or
// mask.
Result PaintAccess::adopt(Paint* child, const void* owner, Paint* ownerPaint, bool isChild) {
    if (!child) return Result::InvalidArguments;
    PaintState& st = state(*child);
    if (st.owner) return Result::InsufficientCondition;
    // A paint can't end up inside itself.
    for (Paint* p = ownerPaint; p; p = state(*p).ownerPaint)
        if (p == child) return Result::InvalidArguments;
    // One more reference would wrap the count to 0.
    if (st.refs == std::numeric_limits<uint16_t>::max()) return Result::InsufficientCondition;
    st.owner = owner;
    st.ownerPaint = ownerPaint;
    st.isChild = isChild;
    ++st.refs;
    // Must follow the assignment of ownerPaint, since the mark travels up through it to the new
    // holders.
    markChanged(st);  // drawn where it now is
    return Result::Success;
}

void PaintAccess::release(Paint* child) {
    PaintState& st = state(*child);
    // The owner is cleared before unref, which would otherwise refuse to drop the last reference.
    st.owner = nullptr;
    st.ownerPaint = nullptr;
    st.isChild = false;
    child->unref(true);
}

Paint* PaintAccess::make(std::unique_ptr<PaintState> state) {
    switch (state->type()) {
        case PaintType::Shape:
            return new Shape(std::move(state));
        case PaintType::Scene:
            return new Scene(std::move(state));
        case PaintType::Picture:
            return new Picture(std::move(state));
        case PaintType::Text:
            return new Text(std::move(state));
    }
    return nullptr;
}

}  // namespace detail
}  // namespace tvg
