// Linear and radial gradient fills.
#include <cmath>
#include <new>

#include "gui/vg/paint_state.h"

namespace tvg {

using detail::FillState;
using detail::PaintAccess;

Fill::Fill(std::unique_ptr<FillState> state) noexcept : state_(std::move(state)) {}
Fill::~Fill() = default;

Result Fill::colorStops(const ColorStop* stops, uint32_t count) noexcept {
    // A null pointer is accepted with a count of 0, which removes the stops set before.
    if (!stops && count > 0) return Result::InvalidArguments;
    // The method is noexcept, so a bad_alloc that left it would end the program; it becomes a
    // result instead.
    try {
        state_->stops.assign(stops, stops + count);
    } catch (const std::bad_alloc&) {
        return Result::FailedAllocation;
    }
    return Result::Success;
}

Result Fill::spread(FillSpread s) noexcept {
    state_->spread = s;
    return Result::Success;
}

Result Fill::transform(const Matrix& m) noexcept {
    // A refused matrix leaves the previous one in place.
    if (!detail::isFinite(m)) return Result::InvalidArguments;
    state_->transform = m;
    return Result::Success;
}

Fill* Fill::duplicate() const noexcept {
    try {
        auto copy = std::make_unique<FillState>(*state_);
        // The state's kind alone picks the class of the copy, and whatever is not Linear becomes a
        // RadialGradient. The kind set in each gen() must therefore match the class made there.
        if (copy->kind == FillState::Kind::Linear) return new LinearGradient(std::move(copy));
        return new RadialGradient(std::move(copy));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Result LinearGradient::linear(float x1, float y1, float x2, float y2) noexcept {
    // All coordinates are checked before the first is stored, so a refused call changes nothing.
    for (float v : {x1, y1, x2, y2})
        if (!std::isfinite(v)) return Result::InvalidArguments;
    FillState& s = PaintAccess::state(*this);
    s.x1 = x1, s.y1 = y1, s.x2 = x2, s.y2 = y2;
    return Result::Success;
}

LinearGradient* LinearGradient::gen() noexcept {
    try {
        auto state = std::make_unique<FillState>();
        state->kind = FillState::Kind::Linear;
        return new LinearGradient(std::move(state));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Result RadialGradient::radial(float cx, float cy, float r, float fx, float fy, float fr) noexcept {
    for (float v : {cx, cy, r, fx, fy, fr})
        if (!std::isfinite(v)) return Result::InvalidArguments;
    // This test relies on the loop above: NaN < 0 is false, so a NaN radius would pass here. A
    // radius of 0 is accepted.
    if (r < 0 || fr < 0) return Result::InvalidArguments;
    FillState& s = PaintAccess::state(*this);
    s.cx = cx, s.cy = cy, s.r = r, s.fx = fx, s.fy = fy, s.fr = fr;
    return Result::Success;
}

RadialGradient* RadialGradient::gen() noexcept {
    try {
        auto state = std::make_unique<FillState>();
        state->kind = FillState::Kind::Radial;
        return new RadialGradient(std::move(state));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace tvg
