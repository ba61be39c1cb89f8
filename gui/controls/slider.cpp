// The slider control: a track, a value bar that grows from the bottom (vertical) or the left
// (horizontal), and an optional thumb layer centred on the value position.
#include "gui/gui_impl.h"
#include "gui/paint_style.h"

namespace orvane::gui {

// The shapes and colours are set once here; what depends on the value waits in layer.onNorm, which
// keeps copies of the sizes and raw pointers to the bar and the thumb. Those two must therefore
// live as long as the callback can run.
void Gui::Impl::buildSlider(Layer& layer, const Json& json, const std::string& path, Build& build) {
    layer.kind = ControlKind::Slider;
    layer.param = paramFor(json, path, true, "param");
    const float w = layer.w, h = layer.h;
    // With no orientation given, the longer side decides, and a square counts as vertical.
    layer.vertical =
        str(json, "orientation", h >= w ? "vertical" : "horizontal", path) == "vertical";
    const bool vertical = layer.vertical;

    const Json style = json.contains("style") ? json["style"] : Json::object();
    const std::string stylePath = path + ".style";
    const float t = num(style, "thickness", (vertical ? w : h) * 0.25f, stylePath);
    const float r = num(style, "radius", t * 0.5f, stylePath);
    const float left = (w - t) / 2, top = (h - t) / 2;

    PaintPtr<tvg::Shape> track(tvg::Shape::gen());
    if (vertical)
        track->appendRect(left, 0, t, h, r, r);
    else
        track->appendRect(0, top, w, t, r, r);
    applyFill(track.get(), style.contains("track") ? style["track"] : Json("#2a2d33"), w, h,
              stylePath + ".track");
    PaintPtr<tvg::Shape> barShape(tvg::Shape::gen());
    applyFill(barShape.get(), style.contains("fill") ? style["fill"] : Json("#a855f7"), w, h,
              stylePath + ".fill");
    // Taken before release() empties the PaintPtr, since the callback still needs the bar once the
    // scene has it.
    tvg::Shape* bar = barShape.get();
    layer.scene->add(track.release());
    layer.scene->add(barShape.release());

    Layer* thumb = json.contains("thumb")
                       ? buildLayer(json["thumb"], path + ".thumb", &layer, build)
                       : nullptr;

    // At n = 0.25 a vertical slider 80 high gets a bar from y 60 to 80, and a thumb 20 high lands
    // at y 50, its centre on the bar's top edge. reset() drops the old path but keeps the fill, so
    // bars do not pile up.
    layer.onNorm = [=](float n) {
        bar->reset();
        if (vertical)
            bar->appendRect(left, h - h * n, t, h * n, r, r);
        else
            bar->appendRect(0, top, w * n, t, r, r);
        if (!thumb) return;
        if (vertical) {
            thumb->x = (w - thumb->w) / 2;
            thumb->y = (1 - n) * h - thumb->h / 2;
        } else {
            thumb->x = n * w - thumb->w / 2;
            thumb->y = (h - thumb->h) / 2;
        }
        thumb->transformDirty = true;
    };
}

}  // namespace orvane::gui
