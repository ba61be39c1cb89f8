// The cairo back end: walks the scene graph and draws it. Paints that need compositing (group
// opacity, masks, blend methods, scene effects) are drawn into an offscreen layer that covers only
// their device bounds, processed as pixels, then composited.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gui/vg/cairo_layer.h"
#include "gui/vg/cairo_pictures.h"
#include "gui/vg/masking.h"
#include "gui/vg/paint_bounds.h"
#include "gui/vg/paint_state.h"
#include "gui/vg/picture_loader.h"
#include "gui/vg/pixel_format.h"
#include "gui/vg/rasteriser.h"
#include "gui/vg/straight_alpha.h"
#include "gui/vg/svg_document.h"

namespace tvg::detail {

namespace {

// Content this far outside the visible area still feeds an effect (blur, shadow) inside it;
// beyond it, the effect is cut short instead of enlarging the layer further.
constexpr int kMaxEffectReach = 512;
// Dashes of one stroke. A finer pattern over a longer path would take cairo seconds to cut
// (a dashed line to x = 1e9, a dashed rectangle of 1e30): such a stroke is drawn solid, its
// colour thinned by the share of the pattern that is drawn.
constexpr double kMaxDashes = 10000;

cairo_operator_t operatorFor(BlendMethod method) {
    switch (method) {
        case BlendMethod::Normal:
            return CAIRO_OPERATOR_OVER;
        case BlendMethod::Multiply:
            return CAIRO_OPERATOR_MULTIPLY;
        case BlendMethod::Screen:
            return CAIRO_OPERATOR_SCREEN;
        case BlendMethod::Overlay:
            return CAIRO_OPERATOR_OVERLAY;
        case BlendMethod::Darken:
            return CAIRO_OPERATOR_DARKEN;
        case BlendMethod::Lighten:
            return CAIRO_OPERATOR_LIGHTEN;
        case BlendMethod::ColorDodge:
            return CAIRO_OPERATOR_COLOR_DODGE;
        case BlendMethod::ColorBurn:
            return CAIRO_OPERATOR_COLOR_BURN;
        case BlendMethod::HardLight:
            return CAIRO_OPERATOR_HARD_LIGHT;
        case BlendMethod::SoftLight:
            return CAIRO_OPERATOR_SOFT_LIGHT;
        case BlendMethod::Difference:
            return CAIRO_OPERATOR_DIFFERENCE;
        case BlendMethod::Exclusion:
            return CAIRO_OPERATOR_EXCLUSION;
        case BlendMethod::Hue:
            return CAIRO_OPERATOR_HSL_HUE;
        case BlendMethod::Saturation:
            return CAIRO_OPERATOR_HSL_SATURATION;
        case BlendMethod::Color:
            return CAIRO_OPERATOR_HSL_COLOR;
        case BlendMethod::Luminosity:
            return CAIRO_OPERATOR_HSL_LUMINOSITY;
        case BlendMethod::Add:
            return CAIRO_OPERATOR_ADD;
    }
    return CAIRO_OPERATOR_OVER;
}

cairo_line_cap_t capFor(StrokeCap cap) {
    switch (cap) {
        case StrokeCap::Butt:
            return CAIRO_LINE_CAP_BUTT;
        case StrokeCap::Round:
            return CAIRO_LINE_CAP_ROUND;
        case StrokeCap::Square:
            return CAIRO_LINE_CAP_SQUARE;
    }
    return CAIRO_LINE_CAP_SQUARE;
}

cairo_line_join_t joinFor(StrokeJoin join) {
    switch (join) {
        case StrokeJoin::Miter:
            return CAIRO_LINE_JOIN_MITER;
        case StrokeJoin::Round:
            return CAIRO_LINE_JOIN_ROUND;
        case StrokeJoin::Bevel:
            return CAIRO_LINE_JOIN_BEVEL;
    }
    return CAIRO_LINE_JOIN_BEVEL;
}

// Callers make sure m is not degenerate: cairo refuses matrices it can't invert.
void setMatrix(const Context& c, const Matrix& m) {
    const cairo_matrix_t cm{m.e11, m.e21, m.e12, m.e22, m.e13 - c.ox, m.e23 - c.oy};
    cairo_set_matrix(c.cr, &cm);
}

void appendPath(cairo_t* cr, const Path& path) {
    size_t p = 0;
    for (PathCommand command : path.commands) {
        switch (command) {
            case PathCommand::MoveTo:
                cairo_move_to(cr, path.points[p].x, path.points[p].y);
                p += 1;
                break;
            case PathCommand::LineTo:
                cairo_line_to(cr, path.points[p].x, path.points[p].y);
                p += 1;
                break;
            case PathCommand::CubicTo:
                cairo_curve_to(cr, path.points[p].x, path.points[p].y, path.points[p + 1].x,
                               path.points[p + 1].y, path.points[p + 2].x, path.points[p + 2].y);
                p += 3;
                break;
            case PathCommand::Close:
                cairo_close_path(cr);
                break;
        }
    }
}

cairo_pattern_t* gradientPattern(const FillState& f, double opacity) {
    cairo_pattern_t* pattern = f.kind == FillState::Kind::Linear
                                   ? cairo_pattern_create_linear(f.x1, f.y1, f.x2, f.y2)
                                   : cairo_pattern_create_radial(f.fx, f.fy, f.fr, f.cx, f.cy, f.r);
    for (const Fill::ColorStop& s : f.stops) {
        cairo_pattern_add_color_stop_rgba(pattern, s.offset, s.r / 255.0, s.g / 255.0, s.b / 255.0,
                                          s.a / 255.0 * opacity);
    }
    switch (f.spread) {
        case FillSpread::Pad:
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
            break;
        case FillSpread::Reflect:
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REFLECT);
            break;
        case FillSpread::Repeat:
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
            break;
    }
    // cairo's pattern matrix maps user space to the gradient's space: the inverse.
    const Matrix& t = f.transform;
    cairo_matrix_t m{t.e11, t.e21, t.e12, t.e22, t.e13, t.e23};
    if (cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS) cairo_pattern_set_matrix(pattern, &m);
    return pattern;
}

// Restricts drawing to the clipper's path, drawn in the clipped paint's coordinates.
void applyClip(const Context& c, const Paint& clipper, const Matrix& m) {
    const auto& clip = PaintAccess::as<ShapeState>(clipper);
    const Matrix cm = multiply(m, clip.transform);
    cairo_new_path(c.cr);
    if (!isDegenerate(cm)) {
        cairo_save(c.cr);
        setMatrix(c, cm);
        appendPath(c.cr, clip.path);
        cairo_restore(c.cr);
    }
    // An empty path clips everything away.
    cairo_clip(c.cr);
}

bool needsLayer(const PaintState& st) {
    if (st.mask || st.blend != BlendMethod::Normal) return true;
    switch (st.type()) {
        case PaintType::Scene:
            return st.opacity < 255 || !static_cast<const SceneState&>(st).effects.empty();
        case PaintType::Shape: {
            // Where fill and stroke overlap, the stroke must not show the fill through it.
            const auto& s = static_cast<const ShapeState&>(st);
            return st.opacity < 255 && s.filled() && s.stroked();
        }
        case PaintType::Picture: {
            // A vector document's paints overlap: its opacity applies to the whole.
            const auto& pic = static_cast<const PictureState&>(st);
            return st.opacity < 255 && pic.loader && pic.loader->svg();
        }
        default:
            return false;
    }
}

class CairoRasteriser final : public Rasteriser {
public:
    Result draw(const std::list<Paint*>& paints, const RenderTarget& target, bool clear) override;

private:
    void drawPaint(const Context& c, const Paint& paint, const Matrix& parent);
    void drawLayered(const Context& c, const Paint& paint, const Matrix& parent, const Matrix& m);
    void drawContent(const Context& c, const Paint& paint, const Matrix& m, double opacity);
    void drawShape(const Context& c, const ShapeState& s, const Matrix& m, double opacity);
    void drawText(const Context& c, const TextState& t, const Matrix& m, double opacity);
    void drawSvg(const Context& c, const SvgDocument& svg, const Matrix& m, float w, float h);

    BufferPool layers_;
    EffectScratch effectScratch_;
};

void CairoRasteriser::drawPaint(const Context& c, const Paint& paint, const Matrix& parent) {
    const PaintState& st = PaintAccess::state(paint);
    if (!st.visible || st.opacity == 0) return;
    const Matrix m = multiply(parent, st.transform);
    if (isDegenerate(m)) return;
    if (needsLayer(st)) {
        drawLayered(c, paint, parent, m);
        return;
    }
    cairo_save(c.cr);
    if (st.clipper) applyClip(c, *st.clipper, m);
    drawContent(c, paint, m, st.opacity / 255.0);
    cairo_restore(c.cr);
}

void CairoRasteriser::drawLayered(const Context& c, const Paint& paint, const Matrix& parent,
                                  const Matrix& m) {
    const PaintState& st = PaintAccess::state(paint);
    const int reach = std::min(sceneEffectSpread(st, m), kMaxEffectReach);
    const PixelBox area =
        toPixels(paintBounds(paint, parent)).intersected(visibleBox(c).expanded(reach));
    if (area.empty()) return;
    Layer layer(area, layers_);
    if (!layer.ok()) return;
    drawContent(layer.context(), paint, m, 1.0);
    if (st.type() == PaintType::Scene) {
        const auto& effects = static_cast<const SceneState&>(st).effects;
        if (!effects.empty()) {
            const PixelView view = layer.pixels();
            for (const EffectSpec& e : effects) applyEffect(e, view, m, effectScratch_);
            layer.markDirty();
        }
    }
    if (st.mask) {
        Layer mask(area, layers_);
        if (!mask.ok()) return;
        drawPaint(mask.context(), *st.mask, m);
        applyMask(layer.pixels(), mask.pixels(), st.maskMethod);
        layer.markDirty();
    }
    cairo_t* cr = c.cr;
    cairo_save(cr);
    if (st.clipper) applyClip(c, *st.clipper, m);
    cairo_identity_matrix(cr);
    const int x = area.x0 - c.ox, y = area.y0 - c.oy;
    cairo_rectangle(cr, x, y, area.width(), area.height());
    cairo_clip(cr);
    cairo_set_source_surface(cr, layer.surface(), x, y);
    cairo_set_operator(cr, operatorFor(st.blend));
    cairo_paint_with_alpha(cr, st.opacity / 255.0);
    cairo_restore(cr);
}

void CairoRasteriser::drawContent(const Context& c, const Paint& paint, const Matrix& m,
                                  double opacity) {
    const PaintState& st = PaintAccess::state(paint);
    switch (st.type()) {
        case PaintType::Shape:
            drawShape(c, static_cast<const ShapeState&>(st), m, opacity);
            break;
        case PaintType::Scene:
            for (const Paint* child : static_cast<const SceneState&>(st).children)
                drawPaint(c, *child, m);
            break;
        case PaintType::Picture: {
            const auto& pic = static_cast<const PictureState&>(st);
            float w = 0, h = 0;
            pic.drawnSize(w, h);
            if (!pic.loader || w <= 0 || h <= 0) break;
            if (const SvgDocument* svg = pic.loader->svg()) {
                drawSvg(c, *svg, m, w, h);
                break;
            }
            cairo_save(c.cr);
            setMatrix(c, m);
            drawPictureContent(c.cr, *pic.loader, w, h, pic.frame, opacity);
            cairo_restore(c.cr);
            break;
        }
        case PaintType::Text:
            drawText(c, static_cast<const TextState&>(st), m, opacity);
            break;
    }
}

void CairoRasteriser::drawShape(const Context& c, const ShapeState& s, const Matrix& m,
                                double opacity) {
    const bool filled = s.filled();
    const bool stroked = s.stroked();
    if (s.path.empty() || (!filled && !stroked)) return;
    cairo_t* cr = c.cr;
    setMatrix(c, m);
    cairo_new_path(cr);
    appendPath(cr, s.path);
    cairo_set_fill_rule(
        cr, s.rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    if (s.gradient) {
        cairo_pattern_t* pattern = gradientPattern(PaintAccess::state(*s.gradient), opacity);
        cairo_set_source(cr, pattern);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(pattern);
    } else if (s.colour.a > 0) {
        cairo_set_source_rgba(cr, s.colour.r / 255.0, s.colour.g / 255.0, s.colour.b / 255.0,
                              s.colour.a / 255.0 * opacity);
        cairo_fill_preserve(cr);
    }
    if (stroked) {
        const Stroke& k = s.stroke;
        cairo_set_line_width(cr, k.width);
        cairo_set_line_cap(cr, capFor(k.cap));
        cairo_set_line_join(cr, joinFor(k.join));
        cairo_set_miter_limit(cr, std::max(k.miterLimit, 1.0f));
        double coverage = 1;
        cairo_set_dash(cr, nullptr, 0, 0);
        if (!k.dashes.empty()) {
            const std::vector<double> dashes(k.dashes.begin(), k.dashes.end());
            double period = 0, drawn = 0;
            for (size_t i = 0; i < dashes.size(); ++i) {
                period += dashes[i];
                if (i % 2 == 0) drawn += dashes[i];
            }
            if (dashes.size() % 2 == 1) drawn = period;  // an odd pattern alternates: half on
            if (dashes.size() % 2 == 1) period *= 2;
            if (s.path.polygonLength() / period > kMaxDashes) {
                coverage = drawn / period;
            } else {
                cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), k.dashOffset);
            }
        }
        if (s.strokeGradient) {
            cairo_pattern_t* pattern =
                gradientPattern(PaintAccess::state(*s.strokeGradient), opacity * coverage);
            cairo_set_source(cr, pattern);
            cairo_stroke_preserve(cr);
            cairo_pattern_destroy(pattern);
        } else {
            cairo_set_source_rgba(cr, k.colour.r / 255.0, k.colour.g / 255.0, k.colour.b / 255.0,
                                  k.colour.a / 255.0 * opacity * coverage);
            cairo_stroke_preserve(cr);
        }
    }
    cairo_new_path(cr);
}

void CairoRasteriser::drawSvg(const Context& c, const SvgDocument& svg, const Matrix& m, float w,
                              float h) {
    // The document's viewport stretched over the box; without a size of its own, the box is the
    // viewport.
    const double vw = svg.width() > 0 ? svg.width() : w;
    const double vh = svg.height() > 0 ? svg.height() : h;
    const Matrix vm = multiply(
        m, Matrix{static_cast<float>(w / vw), 0, 0, 0, static_cast<float>(h / vh), 0, 0, 0, 1});
    if (isDegenerate(vm)) return;
    cairo_save(c.cr);
    setMatrix(c, vm);
    cairo_new_path(c.cr);
    cairo_rectangle(c.cr, 0, 0, vw, vh);
    cairo_clip(c.cr);
    drawPaint(c, svg.root(), vm);
    cairo_restore(c.cr);
}

void CairoRasteriser::drawText(const Context& c, const TextState& t, const Matrix& m,
                               double opacity) {
    const TextLayout& layout = t.layout();
    if (layout.glyphs.empty()) return;
    cairo_t* cr = c.cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    // Glyph points go straight to device space: font units, y flipped, at the pen position.
    const float s = layout.scale;
    for (const PlacedGlyph& g : layout.glyphs) {
        const Matrix gm = multiply(m, Matrix{s, 0, g.x, 0, -s, g.y, 0, 0, 1});
        const Path& path = g.outline->path;
        size_t p = 0;
        auto pt = [&](size_t i) {
            const Point q = apply(gm, path.points[i]);
            return Point{q.x - c.ox, q.y - c.oy};
        };
        for (PathCommand command : path.commands) {
            switch (command) {
                case PathCommand::MoveTo: {
                    const Point a = pt(p++);
                    cairo_move_to(cr, a.x, a.y);
                    break;
                }
                case PathCommand::LineTo: {
                    const Point a = pt(p++);
                    cairo_line_to(cr, a.x, a.y);
                    break;
                }
                case PathCommand::CubicTo: {
                    const Point a = pt(p), b = pt(p + 1), e = pt(p + 2);
                    p += 3;
                    cairo_curve_to(cr, a.x, a.y, b.x, b.y, e.x, e.y);
                    break;
                }
                case PathCommand::Close:
                    cairo_close_path(cr);
                    break;
            }
        }
    }
    cairo_set_source_rgba(cr, t.colour.r / 255.0, t.colour.g / 255.0, t.colour.b / 255.0, opacity);
    cairo_fill(cr);
    cairo_restore(cr);
}

Result CairoRasteriser::draw(const std::list<Paint*>& paints, const RenderTarget& target,
                             bool clear) {
    const int w = static_cast<int>(target.width);
    const int h = static_cast<int>(target.height);
    const bool straightTarget = target.space == ColorSpace::ABGR8888S;
    auto row = [&](int y) { return target.buffer + static_cast<size_t>(y) * target.stride; };
    // A straight-alpha target is drawn premultiplied in place and converted back afterwards.
    for (int y = 0; y < h; ++y) {
        if (clear) {
            std::fill_n(row(y), w, 0u);
        } else if (straightTarget) {
            premultiplyRow(row(y), static_cast<size_t>(w));
        }
    }

    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(target.buffer), CAIRO_FORMAT_ARGB32, w, h,
        static_cast<int>(target.stride) * 4);
    cairo_t* cr = cairo_create(surface);
    Result result = cairo_status(cr) == CAIRO_STATUS_SUCCESS ? Result::Success : Result::Unknown;
    if (result == Result::Success) {
        const Context c{cr, 0, 0};
        for (const Paint* paint : paints) drawPaint(c, *paint, identityMatrix());
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) result = Result::Unknown;
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);

    if (straightTarget) {
        for (int y = 0; y < h; ++y) unpremultiplyRow(row(y), static_cast<size_t>(w));
    }
    return result;
}

}  // namespace

std::unique_ptr<Rasteriser> makeRasteriser() { return std::make_unique<CairoRasteriser>(); }

}  // namespace tvg::detail
