// The cairo back end: walks the scene graph and draws it. Paints that need compositing (group
// opacity, masks, blend methods, scene effects) are drawn into an offscreen layer that covers only
// their device bounds, processed as pixels, then composited.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "gui/vg/cairo_layer.h"
#include "gui/vg/cairo_pictures.h"
#include "gui/vg/damage.h"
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

// The largest kept drawing of a picture, in pixels.
constexpr double kMaxKeptPixels = 4 << 20;

}  // namespace

// A vector picture drawn into device pixels: redrawing the document on every frame costs far more
// than copying its pixels.
struct DrawnPicture {
    const PictureLoader* loader = nullptr;
    float w = 0, h = 0;
    Matrix place{};  // the scale and the offset within the first pixel
    double opacity = 0;
    cairo_surface_t* surface = nullptr;

    DrawnPicture() = default;
    DrawnPicture(const DrawnPicture&) = delete;
    DrawnPicture& operator=(const DrawnPicture&) = delete;
    ~DrawnPicture() {
        if (surface) cairo_surface_destroy(surface);
    }
};

namespace {

class CairoRasteriser final : public Rasteriser {
public:
    Result draw(const std::list<Paint*>& paints, const RenderTarget& target, bool clear) override;
    Result drawAreas(const std::list<Paint*>& paints, const RenderTarget& target,
                     const std::vector<DrawArea>& areas) override;

private:
    Result drawTarget(const std::list<Paint*>& paints, const RenderTarget& target,
                      const std::vector<DrawArea>& areas, bool clear);
    // Whether a device box reaches the pixels being drawn.
    bool reaches(const PixelBox& box) const { return !box.intersected(drawing_).empty(); }

    void drawPaint(const Context& c, const Paint& paint, const Matrix& parent);
    void drawLayered(const Context& c, const Paint& paint, const Matrix& m);
    void drawContent(const Context& c, const Paint& paint, const Matrix& m, double opacity);
    void drawShape(const Context& c, const ShapeState& s, const Matrix& m, double opacity);
    void drawText(const Context& c, const TextState& t, const Matrix& m, double opacity);
    void drawSvg(const Context& c, const SvgDocument& svg, const Matrix& m, float w, float h);
    // Draws a still vector picture from its kept drawing, made anew when its size, place
    // within a pixel or opacity changed; false when the picture is not kept.
    bool drawKept(const Context& c, const PictureState& pic, const Matrix& m, float w, float h,
                  double opacity);

    BufferPool layers_;
    EffectScratch effectScratch_;
    // The device pixels the current context draws: the area being drawn, or a layer's box.
    PixelBox drawing_;
    bool failed_ = false;  // an offscreen layer could not be made or drawn
};

void CairoRasteriser::drawPaint(const Context& c, const Paint& paint, const Matrix& parent) {
    const PaintState& st = PaintAccess::state(paint);
    if (!st.visible || st.opacity == 0) return;
    // The bounds were brought up to date before this draw.
    if (!reaches(toPixels(st.drawn))) return;
    const Matrix m = multiply(parent, st.transform);
    if (isDegenerate(m)) return;
    if (needsLayer(st)) {
        drawLayered(c, paint, m);
        return;
    }
    cairo_save(c.cr);
    if (st.clipper) applyClip(c, *st.clipper, m);
    drawContent(c, paint, m, st.opacity / 255.0);
    cairo_restore(c.cr);
}

void CairoRasteriser::drawLayered(const Context& c, const Paint& paint, const Matrix& m) {
    const PaintState& st = PaintAccess::state(paint);
    const int reach = std::min(sceneEffectSpread(st, m), kMaxEffectReach);
    const PixelBox bounds = toPixels(st.drawn);
    PixelBox area = bounds.intersected(visibleBox(c).expanded(reach));
    if (area.empty()) return;
    // A layer cut short by the area being drawn keeps the pixel pairs of the whole one, which a
    // wide blur works on at half resolution.
    area.x0 -= (area.x0 - bounds.x0) % 2;
    area.y0 -= (area.y0 - bounds.y0) % 2;
    Layer layer(area, layers_);
    if (!layer.ok()) {
        failed_ = true;
        return;
    }
    const PixelBox outside = drawing_;
    drawing_ = area;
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
        if (!mask.ok()) {
            failed_ = true;
            drawing_ = outside;
            return;
        }
        drawPaint(mask.context(), *st.mask, m);
        applyMask(layer.pixels(), mask.pixels(), st.maskMethod);
        layer.markDirty();
    }
    drawing_ = outside;
    if (cairo_status(layer.context().cr) != CAIRO_STATUS_SUCCESS) failed_ = true;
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
            if (drawKept(c, pic, m, w, h, opacity)) break;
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

bool CairoRasteriser::drawKept(const Context& c, const PictureState& pic, const Matrix& m, float w,
                               float h, double opacity) {
    // Only still vector content under a scale and a move: anything else is drawn as it comes.
    if (!pic.loader->svg() || m.e12 != 0 || m.e21 != 0 || !(m.e11 > 0) || !(m.e22 > 0))
        return false;
    const double x0 = std::floor(m.e13), y0 = std::floor(m.e23);
    const double pw = std::ceil(m.e13 + w * m.e11) - x0, ph = std::ceil(m.e23 + h * m.e22) - y0;
    if (!(pw >= 1 && ph >= 1) || pw * ph > kMaxKeptPixels) return false;
    const Matrix place{m.e11, 0,     static_cast<float>(m.e13 - x0),
                       0,     m.e22, static_cast<float>(m.e23 - y0),
                       0,     0,     1};
    std::shared_ptr<DrawnPicture>& kept = pic.drawing;
    if (!kept || kept->loader != pic.loader.get() || kept->w != w || kept->h != h ||
        std::memcmp(&kept->place, &place, sizeof place) != 0 || kept->opacity != opacity) {
        auto made = std::make_shared<DrawnPicture>();
        made->loader = pic.loader.get();
        made->w = w;
        made->h = h;
        made->place = place;
        made->opacity = opacity;
        made->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(pw),
                                                   static_cast<int>(ph));
        cairo_t* cr = cairo_create(made->surface);
        const cairo_matrix_t cm{place.e11, 0, 0, place.e22, place.e13, place.e23};
        cairo_set_matrix(cr, &cm);
        // The document's paints, drawn whole into the kept pixels.
        const PixelBox outside = drawing_;
        drawing_ = {0, 0, static_cast<int>(pw), static_cast<int>(ph)};
        if (opacity < 1) cairo_push_group(cr);
        drawSvg(Context{cr, 0, 0}, *pic.loader->svg(), place, w, h);
        if (opacity < 1) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, opacity);
        }
        drawing_ = outside;
        const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_flush(made->surface);
        if (!drawn || cairo_surface_status(made->surface) != CAIRO_STATUS_SUCCESS) {
            failed_ = true;
            return true;
        }
        kept = std::move(made);
    }
    cairo_t* cr = c.cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, kept->surface, x0 - c.ox, y0 - c.oy);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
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
    // The document is no part of the canvas's tree: its bounds follow this draw's transform.
    refreshBounds(svg.root(), vm);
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
        // Only glyphs that reach the pixels being drawn go into the path.
        const Box& ink = g.outline->box;
        Box box;
        for (Point corner : {Point{ink.x0, ink.y0}, Point{ink.x1, ink.y0}, Point{ink.x1, ink.y1},
                             Point{ink.x0, ink.y1}}) {
            const Point q = apply(gm, corner);
            box.add(q.x, q.y);
        }
        box.expand(1);
        if (!reaches(toPixels(box))) continue;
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
    const DrawArea all{0, 0, static_cast<int>(target.width), static_cast<int>(target.height)};
    return drawTarget(paints, target, {all}, clear);
}

Result CairoRasteriser::drawAreas(const std::list<Paint*>& paints, const RenderTarget& target,
                                  const std::vector<DrawArea>& areas) {
    return drawTarget(paints, target, areas, true);
}

Result CairoRasteriser::drawTarget(const std::list<Paint*>& paints, const RenderTarget& target,
                                   const std::vector<DrawArea>& areas, bool clear) {
    const int w = static_cast<int>(target.width);
    const int h = static_cast<int>(target.height);
    const bool straightTarget = target.space == ColorSpace::ABGR8888S;
    auto row = [&](int y) { return target.buffer + static_cast<size_t>(y) * target.stride; };
    // A straight-alpha target is drawn premultiplied in place and converted back afterwards.
    for (const DrawArea& a : areas) {
        for (int y = a.y0; y < a.y1; ++y) {
            if (clear) {
                std::fill_n(row(y) + a.x0, a.x1 - a.x0, 0u);
            } else if (straightTarget) {
                premultiplyRow(row(y) + a.x0, static_cast<size_t>(a.x1 - a.x0));
            }
        }
    }

    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(target.buffer), CAIRO_FORMAT_ARGB32, w, h,
        static_cast<int>(target.stride) * 4);
    cairo_t* cr = cairo_create(surface);
    failed_ = false;
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    for (size_t i = 0; ok && i < areas.size(); ++i) {
        const DrawArea& a = areas[i];
        cairo_save(cr);
        cairo_rectangle(cr, a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0);
        cairo_clip(cr);
        drawing_ = {a.x0, a.y0, a.x1, a.y1};
        const Context c{cr, 0, 0};
        try {
            for (const Paint* paint : paints) drawPaint(c, *paint, identityMatrix());
        } catch (const std::bad_alloc&) {
            failed_ = true;
        }
        cairo_restore(cr);
        // An error status (cairo's out-of-memory among them) ends the draw as failed; the
        // context draws nothing more once it has one.
        ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS && !failed_;
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);

    if (straightTarget) {
        for (const DrawArea& a : areas)
            for (int y = a.y0; y < a.y1; ++y)
                unpremultiplyRow(row(y) + a.x0, static_cast<size_t>(a.x1 - a.x0));
    }
    return ok ? Result::Success : Result::Unknown;
}

}  // namespace

std::unique_ptr<Rasteriser> makeRasteriser() { return std::make_unique<CairoRasteriser>(); }

}  // namespace tvg::detail
