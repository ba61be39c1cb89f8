// Canvas: the owned paints drawn into a target by the rasteriser.
#include <algorithm>
#include <new>

#include "gui/vg/engine_state.h"
#include "gui/vg/paint_state.h"
#include "gui/vg/rasteriser.h"

namespace tvg {

using detail::PaintAccess;

namespace detail {

struct CanvasState {
    std::list<Paint*> paints;  // each held (one reference), bottom to top
    RenderTarget target;
    bool hasTarget = false;
    std::unique_ptr<Rasteriser> rasteriser;
};

}  // namespace detail

Canvas::Canvas() noexcept = default;

Canvas::~Canvas() {
    if (state_) remove(nullptr);
}

Result Canvas::add(Paint* target, Paint* at) noexcept {
    if (!target) return Result::InvalidArguments;
    auto& paints = state_->paints;
    auto position = paints.end();
    if (at) {
        position = std::find(paints.begin(), paints.end(), at);
        if (position == paints.end()) return Result::InvalidArguments;
    }
    const Result r = PaintAccess::adopt(target, this, nullptr, false);
    if (r != Result::Success) return r;
    try {
        paints.insert(position, target);
    } catch (const std::bad_alloc&) {
        PaintAccess::release(target);
        return Result::FailedAllocation;
    }
    return Result::Success;
}

Result Canvas::remove(Paint* paint) noexcept {
    auto& paints = state_->paints;
    if (!paint) {
        std::list<Paint*> removed;
        removed.swap(paints);
        for (Paint* p : removed) PaintAccess::release(p);
        return Result::Success;
    }
    auto found = std::find(paints.begin(), paints.end(), paint);
    if (found == paints.end()) return Result::InvalidArguments;
    paints.erase(found);
    PaintAccess::release(paint);
    return Result::Success;
}

const std::list<Paint*>& Canvas::paints() const noexcept { return state_->paints; }

Result Canvas::update() noexcept {
    // The scene graph is read as it is at draw time: nothing to prepare.
    return Result::Success;
}

Result Canvas::draw(bool clear) noexcept {
    if (!state_->hasTarget) return Result::InsufficientCondition;
    try {
        return state_->rasteriser->draw(state_->paints, state_->target, clear);
    } catch (const std::bad_alloc&) {
        return Result::FailedAllocation;
    }
}

Result Canvas::sync() noexcept {
    return state_->hasTarget ? Result::Success : Result::InsufficientCondition;
}

SwCanvas::SwCanvas() noexcept = default;
SwCanvas::~SwCanvas() = default;

Result SwCanvas::target(uint32_t* buffer, uint32_t stride, uint32_t w, uint32_t h,
                        ColorSpace cs) noexcept {
    // A refused target leaves none: the caller may have freed the previous buffer already.
    state_->target = {};
    state_->hasTarget = false;
    if (!buffer || w == 0 || h == 0 || stride < w) return Result::InvalidArguments;
    if (w > detail::kMaxTargetSide || h > detail::kMaxTargetSide ||
        stride > detail::kMaxTargetStride)
        return Result::InvalidArguments;
    if (cs != ColorSpace::ARGB8888 && cs != ColorSpace::ABGR8888S) return Result::NonSupport;
    state_->target = {buffer, stride, w, h, cs};
    state_->hasTarget = true;
    return Result::Success;
}

SwCanvas* SwCanvas::gen(EngineOption) noexcept {
    if (!detail::engineRunning()) return nullptr;
    try {
        std::unique_ptr<SwCanvas> canvas(new SwCanvas());
        canvas->state_ = std::make_unique<detail::CanvasState>();
        canvas->state_->rasteriser = detail::makeRasteriser();
        if (!canvas->state_->rasteriser) return nullptr;
        return canvas.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace tvg
