#include "gui/vg/damage.h"

#include <algorithm>
#include <cmath>

#include "gui/vg/paint_bounds.h"

namespace tvg::detail {

namespace {

// Refresh: an enclosing paint is redrawn whole, so only the bounds are brought up to date.
enum class Walk { Check, Refresh };

// Whether a change inside the paint shows only near where the changed paint itself draws: true
// for a scene, whose effects spread it by their reach; a mask, or a changed clip, spreads it over
// the whole paint.
bool changesStayInside(const PaintState& st) {
    if (st.type() != PaintType::Scene || st.mask) return false;
    if (st.clipper) {
        const PaintState& clip = PaintAccess::state(*st.clipper);
        if (clip.changed || clip.innerChanged) return false;
    }
    return true;
}

struct Damage {
    std::vector<Box>& boxes;

    // `spread`: how far the effects of the enclosing scenes carry a change (device pixels).
    void add(Box b, float spread) {
        if (b.empty()) return;
        b.expand(spread);
        boxes.push_back(b);
    }
};

Box visit(const Paint& paint, const Matrix& parent, Walk walk, float spread, Damage& damage) {
    // The marks and drawn bounds are the walk's own bookkeeping, not the paint's content.
    auto& st = const_cast<PaintState&>(PaintAccess::state(paint));
    if (walk == Walk::Check && !st.changed && !st.innerChanged) return st.drawn;
    const bool whole = walk == Walk::Refresh || st.changed || !changesStayInside(st);
    const Matrix m = multiply(parent, st.transform);
    Box b;
    // A hidden paint's content keeps its marks; showing it again redraws it whole.
    if (st.visible && st.opacity > 0 && !isDegenerate(m)) {
        if (st.type() == PaintType::Scene) {
            const Walk below = whole ? Walk::Refresh : Walk::Check;
            const auto reach = static_cast<float>(sceneEffectSpread(st, m));
            for (const Paint* child : static_cast<const SceneState&>(st).children)
                b.add(visit(*child, m, below, spread + reach, damage));
            b.expand(reach);
        } else {
            b = contentBounds(st, m);
        }
        const Box maskBounds = st.mask ? visit(*st.mask, m, Walk::Refresh, 0, damage) : Box{};
        b = clippedBounds(st, m, b, maskBounds);
    }
    if (st.type() == PaintType::Scene) {
        Box& removed = static_cast<SceneState&>(st).removed;
        damage.add(removed, spread + static_cast<float>(sceneEffectSpread(st, m)));
        removed = Box{};
    }
    if (whole && walk == Walk::Check) {
        damage.add(st.drawn, spread);
        damage.add(b, spread);
    }
    st.drawn = b;
    st.changed = st.innerChanged = false;
    if (st.clipper) {
        auto& clip = const_cast<PaintState&>(PaintAccess::state(*st.clipper));
        clip.changed = clip.innerChanged = false;
    }
    return b;
}

int64_t areaOf(const DrawArea& a) { return int64_t{a.x1 - a.x0} * int64_t{a.y1 - a.y0}; }

DrawArea unite(const DrawArea& a, const DrawArea& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Areas are drawn apart when that saves pixels; a few small ones next to each other cost less
// as one than as several passes over the scene graph.
constexpr int64_t kPassCost = 4096;  // pixels
constexpr size_t kMaxAreas = 8;

}  // namespace

void collectDamage(const std::list<Paint*>& paints, std::vector<Box>& damage) {
    Damage d{damage};
    for (const Paint* paint : paints) visit(*paint, identityMatrix(), Walk::Check, 0, d);
}

Box refreshBounds(const Paint& paint, const Matrix& parent) {
    std::vector<Box> unused;
    Damage d{unused};
    return visit(paint, parent, Walk::Refresh, 0, d);
}

std::vector<DrawArea> damageAreas(const std::vector<Box>& damage, int width, int height) {
    std::vector<DrawArea> areas;
    for (const Box& b : damage) {
        if (b.empty()) continue;
        auto lo = [](float v, int limit) {
            return static_cast<int>(std::clamp(std::floor(v), 0.0f, static_cast<float>(limit)));
        };
        auto hi = [](float v, int limit) {
            return static_cast<int>(std::clamp(std::ceil(v), 0.0f, static_cast<float>(limit)));
        };
        const DrawArea a{lo(b.x0, width), lo(b.y0, height), hi(b.x1, width), hi(b.y1, height)};
        if (a.x1 > a.x0 && a.y1 > a.y0) areas.push_back(a);
    }
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < areas.size() && !merged; ++i) {
            for (size_t j = i + 1; j < areas.size() && !merged; ++j) {
                const DrawArea u = unite(areas[i], areas[j]);
                if (areaOf(u) <= areaOf(areas[i]) + areaOf(areas[j]) + kPassCost) {
                    areas[i] = u;
                    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
            }
        }
        if (areas.size() > kMaxAreas) {
            for (size_t i = 1; i < areas.size(); ++i) areas[0] = unite(areas[0], areas[i]);
            areas.resize(1);
        }
    }
    return areas;
}

}  // namespace tvg::detail
