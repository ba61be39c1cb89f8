// The back end of a build without cairo. It draws no paths, texts or pictures: it clears the
// target to the background colour, the solid fill of an axis-aligned rectangle that is the
// bottom paint and covers the whole target (how an editor lays down its backdrop), and
// reports "unsupported" when anything else was asked for.
#include <algorithm>
#include <optional>

#include "gui/vg/paint_state.h"
#include "gui/vg/pixel_format.h"
#include "gui/vg/rasteriser.h"

namespace tvg::detail {

namespace {

// The common fields that would change what a paint puts on the target beyond its own fill.
bool plain(const PaintState& st) {
    return st.visible && !st.clipper && !st.mask && st.blend == BlendMethod::Normal;
}

// True when every point of the path is a corner of its box under m, so that the path (moves,
// lines and closes only) is the box itself.
bool isBox(const Path& path, const Matrix& m, const Box& box) {
    if (m.e12 != 0.0f || m.e21 != 0.0f || path.points.size() < 4) return false;
    for (PathCommand c : path.commands)
        if (c == PathCommand::CubicTo) return false;
    for (const Point& p : path.points) {
        const Point q = apply(m, p);
        if ((q.x != box.x0 && q.x != box.x1) || (q.y != box.y0 && q.y != box.y1)) return false;
    }
    return true;
}

struct Backdrop {
    uint32_t word = 0;             // the background in the target's pixel format
    const Paint* paint = nullptr;  // the rectangle that gives it
    bool opaque = false;
};

// The backdrop of the paints: the first paint (through the first child of plain scenes without
// effects), when it is a plainly filled box that covers the target.
std::optional<Backdrop> backdropOf(const std::list<Paint*>& paints, const RenderTarget& target) {
    Matrix m = identityMatrix();
    uint32_t opacity = 255;
    const Paint* paint = paints.empty() ? nullptr : paints.front();
    while (paint && PaintAccess::state(*paint).type() == PaintType::Scene) {
        const auto& scene = static_cast<const SceneState&>(PaintAccess::state(*paint));
        if (!plain(scene) || !scene.effects.empty()) return std::nullopt;
        m = multiply(m, scene.transform);
        opacity = mul255(opacity, scene.opacity);
        paint = scene.children.empty() ? nullptr : scene.children.front();
    }
    if (!paint || PaintAccess::state(*paint).type() != PaintType::Shape) return std::nullopt;
    const auto& shape = static_cast<const ShapeState&>(PaintAccess::state(*paint));
    if (!plain(shape) || shape.gradient || shape.stroke.width > 0.0f) return std::nullopt;
    m = multiply(m, shape.transform);
    const Box box = shape.path.bounds(m);
    if (box.empty() || box.x0 > 0.0f || box.y0 > 0.0f ||
        box.x1 < static_cast<float>(target.width) || box.y1 < static_cast<float>(target.height) ||
        !isBox(shape.path, m, box))
        return std::nullopt;
    const Rgba8 c = shape.colour;
    const uint32_t a = mul255(mul255(c.a, shape.opacity), opacity);
    const uint32_t word = target.space == ColorSpace::ABGR8888S
                              ? (a == 0 ? 0u : pack(a, c.b, c.g, c.r))
                              : premultiplied(a, c.r, c.g, c.b);
    return Backdrop{word, paint, a == 255};
}

// True when nothing but the backdrop would put pixels on the target: every other paint is
// hidden or an empty scene.
bool onlyBackdrop(const std::list<Paint*>& paints, const Paint* backdrop) {
    for (const Paint* paint : paints) {
        if (paint == backdrop) continue;
        const PaintState& st = PaintAccess::state(*paint);
        if (!st.visible) continue;
        if (st.type() != PaintType::Scene) return false;
        if (!onlyBackdrop(static_cast<const SceneState&>(st).children, backdrop)) return false;
    }
    return true;
}

class ClearRasteriser final : public Rasteriser {
public:
    Result draw(const std::list<Paint*>& paints, const RenderTarget& target, bool clear) override {
        std::optional<Backdrop> backdrop = backdropOf(paints, target);
        // Without a clear, only an opaque backdrop can be laid down as it is.
        if (!clear && backdrop && !backdrop->opaque) backdrop.reset();
        if (clear || backdrop) {
            const uint32_t word = backdrop ? backdrop->word : 0u;
            for (uint32_t y = 0; y < target.height; ++y)
                std::fill_n(target.buffer + static_cast<size_t>(y) * target.stride, target.width,
                            word);
        }
        return onlyBackdrop(paints, backdrop ? backdrop->paint : nullptr) ? Result::Success
                                                                          : Result::NonSupport;
    }
};

}  // namespace

std::unique_ptr<Rasteriser> makeRasteriser() { return std::make_unique<ClearRasteriser>(); }

}  // namespace tvg::detail
