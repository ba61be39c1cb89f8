// The xy pad: a panel with a fixed centre cross, two lines through the current point and a
// handle layer on it; x runs left to right and y bottom to top.
#include "gui/gui_impl.h"

namespace orvane::gui {

namespace {

// {"type": "ellipse", ...}: the handle of a pad whose layout gives none.
Json defaultHandle() {
    return {{"type", "ellipse"},
            {"w", 16},
            {"h", 16},
            {"fill", "#a855f7"},
            {"stroke", {{"color", "#ffffff"}, {"width", 2}}}};
}

// The caller owns the returned shape, and both callers wrap it in a PaintPtr at once. It has a
// stroke but no path yet.
tvg::Shape* strokedLines(const Color& c) {
    auto* shape = tvg::Shape::gen();
    shape->strokeWidth(1);
    shape->strokeFill(c.r, c.g, c.b, c.a);
    return shape;
}

}  // namespace

// Resolves the two axes and the background, then leaves the cross, the lines and the handle to
// buildPad, which reads nothing of the parameters.
void Gui::Impl::buildXY(Layer& layer, const Json& json, const std::string& path, Build& build) {
    layer.kind = ControlKind::XY;
    layer.param = paramFor(json, path, false, "paramX");
    layer.paramY = paramFor(json, path, false, "paramY");
    // A negative index marks an axis without a parameter; one such axis is accepted, two are not.
    if (layer.param < 0 && layer.paramY < 0)
        fail(path, "needs 'paramX' and/or 'paramY' (parameter ids)");
    const Json style = json.contains("style") ? json["style"] : Json::object();
    addBackground(layer, style, path + ".style", "#18181c", 8);
    buildPad(layer, json, path, build);
}

void Gui::Impl::buildPad(Layer& layer, const Json& json, const std::string& path, Build& build) {
    const Json style = json.contains("style") ? json["style"] : Json::object();
    const std::string stylePath = path + ".style";
    const float w = layer.w, h = layer.h;

    const Color grid =
        parseColor(style.contains("grid") ? style["grid"] : Json("#2a2d33"), stylePath + ".grid");
    PaintPtr<tvg::Shape> crosshair(strokedLines(grid));
    crosshair->moveTo(w / 2, 0);
    crosshair->lineTo(w / 2, h);
    crosshair->moveTo(0, h / 2);
    crosshair->lineTo(w, h / 2);
    const Color lines = parseColor(style.contains("lines") ? style["lines"] : Json("#a855f755"),
                                   stylePath + ".lines");
    PaintPtr<tvg::Shape> valueLines(strokedLines(lines));
    tvg::Shape* drawnLines = valueLines.get();
    layer.scene->add(crosshair.release());
    layer.scene->add(valueLines.release());

    // The default handle is built under the pad's own path, as the JSON has no handle entry to
    // point at.
    Layer* handle = json.contains("handle")
                        ? buildLayer(json["handle"], path + ".handle", &layer, build)
                        : buildLayer(defaultHandle(), path, &layer, build);

    // On a 200 by 100 pad, (0.75, 0.25) gives the point (150, 75), and a 16 by 16 handle goes to
    // (142, 67). Captures are by value because the locals are gone when this runs.
    layer.onXY = [w, h, drawnLines, handle](float nx, float ny) {
        const float px = nx * w, py = (1 - ny) * h;
        // reset() clears the old lines but keeps the stroke, so colour and width need no second
        // setting.
        drawnLines->reset();
        drawnLines->moveTo(px, 0);
        drawnLines->lineTo(px, h);
        drawnLines->moveTo(0, py);
        drawnLines->lineTo(w, py);
        handle->x = px - handle->w * 0.5f;
        handle->y = py - handle->h * 0.5f;
        handle->transformDirty = true;
    };
}

}  // namespace orvane::gui
