// Canvas: the owned paints drawn into a target by the rasteriser.
#include <algorithm>
#include <new>

#include "gui/vg/damage.h"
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
    // The next clearing draw covers the whole target: it is new, or the last draw failed.
    bool drawAll = true;
    Box removed;              // where paints taken off the canvas since the last draw were drawn
    std::vector<Box> damage;  // scratch of each draw
    std::vector<DrawArea> drawn;  // where the last draw changed the target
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
        for (Paint* p : removed) {
            state_->removed.add(PaintAccess::state(*p).drawn);
            PaintAccess::release(p);
        }
        return Result::Success;
    }
    auto found = std::find(paints.begin(), paints.end(), paint);
    if (found == paints.end()) return Result::InvalidArguments;
    paints.erase(found);
    state_->removed.add(PaintAccess::state(*paint).drawn);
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
    detail::CanvasState& cs = *state_;
    const auto w = static_cast<int>(cs.target.width), h = static_cast<int>(cs.target.height);
    Result result = Result::Success;
    const detail::DrawArea whole{0, 0, w, h};
    cs.drawn.clear();
    try {
        // A clearing draw redraws only where the paints changed since the last one.
        cs.damage.clear();
        cs.damage.push_back(cs.removed);
        cs.removed = {};
        detail::collectDamage(cs.paints, cs.damage);
        if (!clear || cs.drawAll) {
            cs.drawn.push_back(whole);
            result = cs.rasteriser->draw(cs.paints, cs.target, clear);
        } else {
            std::vector<detail::DrawArea> areas = detail::damageAreas(cs.damage, w, h);
            int64_t covered = 0;
            for (const detail::DrawArea& a : areas)
                covered += int64_t{a.x1 - a.x0} * int64_t{a.y1 - a.y0};
            if (covered * 2 > int64_t{w} * h) {
                cs.drawn.push_back(whole);
                result = cs.rasteriser->draw(cs.paints, cs.target, true);
            } else if (!areas.empty()) {
                result = cs.rasteriser->drawAreas(cs.paints, cs.target, areas);
                cs.drawn = std::move(areas);
            }
        }
    } catch (const std::bad_alloc&) {
        result = Result::FailedAllocation;
    }
    if (result != Result::Success) {
        // What a failed draw changed is unknown. The list always has room for one area.
        cs.drawn.clear();
        cs.drawn.push_back(whole);
    }
    // What a failed draw left on the target is unknown, and a draw over the old pixels leaves
    // them in: the next clearing draw draws it all.
    cs.drawAll = !clear || result != Result::Success;
    return result;
}

const std::vector<PixelArea>& Canvas::drawnAreas() const noexcept { return state_->drawn; }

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
    state_->drawAll = true;
    if (!buffer || w == 0 || h == 0 || stride < w) return Result::InvalidArguments;
    if (w > detail::kMaxTargetSide || h > detail::kMaxTargetSide ||
        stride > detail::kMaxTargetStride)
        return Result::InvalidArguments;
    if (cs != ColorSpace::ARGB8888 && cs != ColorSpace::ABGR8888S) return Result::NonSupport;
    state_->target = {buffer, stride, w, h, cs};
    state_->hasTarget = true;
    state_->drawAll = true;
    return Result::Success;
}

SwCanvas* SwCanvas::gen(EngineOption) noexcept {
    if (!detail::engineRunning()) return nullptr;
    try {
        std::unique_ptr<SwCanvas> canvas(new SwCanvas());
        canvas->state_ = std::make_unique<detail::CanvasState>();
        canvas->state_->rasteriser = detail::makeRasteriser();
        canvas->state_->drawn.reserve(1);
        if (!canvas->state_->rasteriser) return nullptr;
        return canvas.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace tvg
