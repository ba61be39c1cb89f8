// Scene: an ordered list of owned child paints, and the effects applied to their drawing.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <new>

#include "gui/vg/paint_state.h"

namespace tvg {

using detail::EffectSpec;
using detail::PaintAccess;
using detail::SceneState;

namespace {

SceneState& sceneOf(Scene* s) {
    // Every caller changes what the paint draws.
    auto& state = PaintAccess::as<SceneState>(*s);
    detail::markChanged(state);
    return state;
}

uint8_t channel(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// The list is taken by reference so that the caller goes on after these three values. They are
// read as int, and out-of-range ones are clamped: 300 becomes 255, -5 becomes 0.
detail::Rgb8 rgb(va_list& args) {
    const int r = va_arg(args, int);
    const int g = va_arg(args, int);
    const int b = va_arg(args, int);
    return {channel(r), channel(g), channel(b)};
}

}  // namespace

namespace detail {

SceneState::~SceneState() {
    for (Paint* child : children) PaintAccess::release(child);
}

std::unique_ptr<PaintState> SceneState::copyContent() const {
    // Children are copied without an owner; Paint::duplicate makes the new scene adopt them.
    auto copy = std::make_unique<SceneState>();
    copy->effects = effects;
    for (const Paint* child : children) {
        Paint* dup = child->duplicate();
        if (!dup) {
            // The copies made so far have no owner yet, so they are freed here. The list must be
            // emptied before the throw, or the destructor of `copy` would release them again.
            for (Paint* made : copy->children) Paint::rel(made);
            copy->children.clear();
            throw std::bad_alloc();
        }
        copy->children.push_back(dup);
    }
    return copy;
}

}  // namespace detail

Scene* Scene::gen() noexcept {
    try {
        return static_cast<Scene*>(PaintAccess::make(std::make_unique<SceneState>()));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Result Scene::add(Paint* target, Paint* at) noexcept {
    if (!target) return Result::InvalidArguments;
    // Only the added paint is new to draw: adopting it marks it.
    auto& children = PaintAccess::as<SceneState>(*this).children;
    // Without `at` the paint goes to the end of the list, which is drawn last and so on top; with
    // it, just below `at`. The position is looked up before adopting, so an unknown `at` leaves
    // the target untouched.
    auto position = children.end();
    if (at) {
        position = std::find(children.begin(), children.end(), at);
        if (position == children.end()) return Result::InvalidArguments;
    }
    // A refused adoption returns before the list is touched.
    const Result r = PaintAccess::adopt(target, this, this, true);
    if (r != Result::Success) return r;
    try {
        children.insert(position, target);
    } catch (const std::bad_alloc&) {
        // Undoes the adoption, so the paint isn't left belonging to a scene that doesn't list it.
        PaintAccess::release(target);
        return Result::FailedAllocation;
    }
    return Result::Success;
}

Result Scene::remove(Paint* paint) noexcept {
    SceneState& s = PaintAccess::as<SceneState>(*this);
    auto& children = s.children;
    // Where a removed child was drawn is redrawn.
    auto forget = [&](Paint* child) {
        // The drawn bounds are read before the release, since the child may not outlive it.
        s.removed.add(PaintAccess::state(*child).drawn);
        PaintAccess::release(child);
    };
    // Null removes all children. They are swapped out first, so the scene's list is already empty
    // while they are released.
    if (!paint) {
        std::list<Paint*> removed;
        removed.swap(children);
        for (Paint* child : removed) forget(child);
    } else {
        auto found = std::find(children.begin(), children.end(), paint);
        if (found == children.end()) return Result::InvalidArguments;
        // Erased before the release, so the list never holds a pointer that was given up.
        children.erase(found);
        forget(paint);
    }
    s.innerChanged = true;
    detail::markHoldersChanged(s);
    return Result::Success;
}

const std::list<Paint*>& Scene::paints() const noexcept {
    return PaintAccess::as<SceneState>(*this).children;
}

// The variable arguments must match the order and types read in the effect's case, as nothing
// converts them: a sigma of 4 has to be passed as 4.0, because reading an int as a double is
// undefined. A float is promoted to double and works.
Result Scene::add(SceneEffect effect, ...) noexcept {
    SceneState& s = sceneOf(this);
    // Takes no further arguments, so it returns before the list is started.
    if (effect == SceneEffect::ClearAll) {
        s.effects.clear();
        return Result::Success;
    }
    EffectSpec e;
    e.type = effect;
    va_list args;
    va_start(args, effect);
    switch (effect) {
        case SceneEffect::GaussianBlur:
            e.sigma = va_arg(args, double);
            e.direction = va_arg(args, int);
            e.border = va_arg(args, int);
            e.quality = va_arg(args, int);
            break;
        case SceneEffect::DropShadow:
            e.colours[0] = rgb(args);
            e.alpha = va_arg(args, int);
            e.angle = va_arg(args, double);
            e.distance = va_arg(args, double);
            e.sigma = va_arg(args, double);
            e.quality = va_arg(args, int);
            break;
        case SceneEffect::Fill:
            e.colours[0] = rgb(args);
            e.alpha = va_arg(args, int);
            break;
        case SceneEffect::Tint:
            e.colours[0] = rgb(args);
            e.colours[1] = rgb(args);
            e.amount = va_arg(args, double);
            break;
        case SceneEffect::Tritone:
            e.colours[0] = rgb(args);
            e.colours[1] = rgb(args);
            e.colours[2] = rgb(args);
            // Read as an int, unlike Tint's amount, which is a double, although both end up in the
            // same field.
            e.amount = va_arg(args, int);
            break;
        default:
            // Each path out after va_start has to call va_end, this early return included.
            va_end(args);
            return Result::InvalidArguments;
    }
    va_end(args);
    // NaN has to be caught here, since it would pass the comparison with zero below.
    for (double v : {e.sigma, e.angle, e.distance, e.amount})
        if (!std::isfinite(v)) return Result::InvalidArguments;
    if (e.sigma < 0) return Result::InvalidArguments;
    // Alpha and quality are clamped where a negative sigma is refused: alpha 300 becomes 255,
    // quality 120 becomes 100.
    e.alpha = std::clamp(e.alpha, 0, 255);
    e.quality = std::clamp(e.quality, 0, 100);
    try {
        s.effects.push_back(e);
    } catch (const std::bad_alloc&) {
        return Result::FailedAllocation;
    }
    return Result::Success;
}

}  // namespace tvg
