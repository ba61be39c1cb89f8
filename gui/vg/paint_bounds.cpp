/*
 * Works out boxes by walking the paint tree with the transforms multiplied down from the parent.
 * Shapes, pictures and text give a box of their own, while a scene joins its children's boxes and
 * widens the result by its effects. The clip and mask then cut the box, and a margin is added
 * last.
 */
#include "gui/vg/paint_bounds.h"

#include <algorithm>
#include <cmath>

namespace tvg::detail {

namespace {

Box boxThrough(const Matrix& m, float x0, float y0, float x1, float y1) {
    Box b;
    // All four corners are needed under rotation: a 10 by 10 square turned 45 degrees spans about
    // -7.1 to 7.1 in x, while its corners (0,0) and (10,10) both land at x 0.
    for (Point p : {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}}) {
        const Point q = apply(m, p);
        b.add(q.x, q.y);
    }
    return b;
}

Box shapeBounds(const ShapeState& s, const Matrix& m) {
    const bool filled = s.filled();
    const bool stroked = s.stroked();
    if (s.path.empty() || (!filled && !stroked)) return {};
    Box b = s.path.bounds(m);
    if (stroked) {
        // Miter joins reach out to the miter limit, square caps by sqrt 2 of the half width.
        float reach = s.stroke.cap == StrokeCap::Square ? 1.4143f : 1.0f;
        if (s.stroke.join == StrokeJoin::Miter) reach = std::max(reach, s.stroke.miterLimit);
        // Width 4 with miter limit 4 under the identity grows each side by 4 * 0.5 * 4 * 1.414,
        // about 11.3.
        b.expand(s.stroke.width * 0.5f * reach * maxScale(m));
    }
    return b;
}

}  // namespace

int sceneEffectSpread(const PaintState& state, const Matrix& world) {
    if (state.type() != PaintType::Scene) return 0;
    int spread = 0;
    for (const EffectSpec& e : static_cast<const SceneState&>(state).effects)
        spread += effectSpread(e, world);
    return spread;
}

Box contentBounds(const PaintState& st, const Matrix& m) {
    switch (st.type()) {
        case PaintType::Shape:
            return shapeBounds(static_cast<const ShapeState&>(st), m);
        case PaintType::Picture: {
            const auto& pic = static_cast<const PictureState&>(st);
            float w = 0, h = 0;
            pic.drawnSize(w, h);
            if (pic.loader && w > 0 && h > 0) return boxThrough(m, 0, 0, w, h);
            return {};
        }
        case PaintType::Text: {
            const Box& ink = static_cast<const TextState&>(st).layout().ink;
            if (!ink.empty()) return boxThrough(m, ink.x0, ink.y0, ink.x1, ink.y1);
            return {};
        }
        case PaintType::Scene:
            break;
    }
    return {};
}

Box clippedBounds(const PaintState& st, const Matrix& m, Box b, const Box& maskBounds) {
    if (b.empty()) return b;
    if (st.clipper) {
        const PaintState& clip = PaintAccess::state(*st.clipper);
        const Matrix cm = multiply(m, clip.transform);
        if (isDegenerate(cm)) return {};
        // Only the clip's path counts, not its fill or stroke. An empty path gives an empty box,
        // and intersecting with that leaves nothing.
        b.intersect(static_cast<const ShapeState&>(clip).path.bounds(cm));
    }
    // Inverse masks keep content outside the mask, so its bounds can't cut the box.
    if (st.mask && (st.maskMethod == MaskMethod::Alpha || st.maskMethod == MaskMethod::Luma))
        b.intersect(maskBounds);
    b.expand(1);  // antialiased edges
    return b;
}

Box paintBounds(const Paint& paint, const Matrix& parent) {
    const PaintState& st = PaintAccess::state(paint);
    if (!st.visible || st.opacity == 0) return {};
    const Matrix m = multiply(parent, st.transform);
    if (isDegenerate(m)) return {};
    Box b;
    if (st.type() == PaintType::Scene) {
        for (const Paint* child : static_cast<const SceneState&>(st).children)
            b.add(paintBounds(*child, m));
        b.expand(static_cast<float>(sceneEffectSpread(st, m)));
    } else {
        b = contentBounds(st, m);
    }
    // The mask is placed under the paint's full transform, so it moves with the paint. A hidden
    // mask has empty bounds and so empties the box for Alpha and Luma.
    return clippedBounds(st, m, b, st.mask && !b.empty() ? paintBounds(*st.mask, m) : Box{});
}

}  // namespace tvg::detail
