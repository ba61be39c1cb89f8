// The meter control: a bar clipped to the level, a needle layer turned to it, or a filmstrip
// frame. It only displays: the frame update reads the meter, applies the ballistics and calls
// the drawing installed here with the level as a fraction of the display range.
#include "gui/gui_impl.h"
#include "gui/paint_style.h"

namespace orvane::gui {

namespace {

// Green at the empty end, yellow at three quarters, red at the full end.
Json defaultBarFill(bool vertical) {
    return {{"linear", vertical ? Json::array({0, 1, 0, 0}) : Json::array({0, 0, 1, 0})},
            {"stops", Json::array({Json::array({0, "#3ddc84"}), Json::array({0.75, "#f5d547"}),
                                   Json::array({1, "#ff4d4d"})})}};
}

void buildBar(Layer& layer, const Json& style, const std::string& stylePath) {
    const float w = layer.w, h = layer.h;
    const float radius = num(style, "radius", 2, stylePath);
    if (style.is_object() && style.contains("background")) {
        PaintPtr<tvg::Shape> panel(tvg::Shape::gen());
        panel->appendRect(0, 0, w, h, radius, radius);
        applyFill(panel.get(), style["background"], w, h, stylePath + ".background");
        layer.scene->add(panel.release());
    }
    PaintPtr<tvg::Shape> bar(tvg::Shape::gen());
    bar->appendRect(0, 0, w, h, radius, radius);
    const Json fill = style.contains("fill") ? style["fill"] : defaultBarFill(layer.vertical);
    applyFill(bar.get(), fill, w, h, stylePath + ".fill");
    PaintPtr<tvg::Scene> clipped(tvg::Scene::gen());
    clipped->add(bar.release());
    // The level moves only the clip, so the gradient stays fixed to the layer box.
    tvg::Shape* barClip = tvg::Shape::gen();
    clipped->clip(barClip);
    layer.scene->add(clipped.release());
    const bool vertical = layer.vertical;
    layer.onNorm = [barClip, vertical, w, h](float n) {
        barClip->reset();
        if (vertical)
            barClip->appendRect(0, (1 - n) * h, w, n * h, 0, 0);
        else
            barClip->appendRect(0, 0, n * w, h, 0, 0);
    };
}

}  // namespace

void Gui::Impl::buildMeter(Layer& layer, const Json& json, const std::string& path, Build& build) {
    layer.kind = ControlKind::Meter;
    const std::string source = str(json, "source", "", path);
    if (source.empty()) fail(path, "needs 'source' (e.g. \"out.peak\", \"in.peakL\", \"comp.gr\")");
    const MeterSource m = meterSource(source, path + ".source", json, path);
    layer.meterSlot = m.slot;
    layer.meterDb = m.db;
    layer.meterLow = m.low;
    layer.meterHigh = m.high;
    layer.meterFall = num(json, "fall", layer.meterDb ? 30.0f : 40.0f, path);
    layer.vertical = str(json, "orientation", layer.h >= layer.w ? "vertical" : "horizontal",
                         path) == "vertical";

    Json style = json.contains("style") ? json["style"] : Json::object();
    const std::string stylePath = path + ".style";
    std::string kind = str(style, "kind", "bar", stylePath);
    if (kind == "filmstrip" && !hasPicture(style, "image")) {
        kind = "bar";
        style = Json::object();
    }
    if (kind == "bar") {
        buildBar(layer, style, stylePath);
    } else if (kind == "needle") {
        if (!style.is_object() || !style.contains("needle"))
            fail(stylePath, "a needle meter needs 'needle' (a layer definition)");
        Layer* needle = buildLayer(style["needle"], stylePath + ".needle", &layer, build);
        float start = -50, end = 50;
        if (style.contains("angle")) {
            const std::vector<float> angle =
                numbers(style["angle"], 2, stylePath + ".angle", "must be [start, end] in degrees");
            start = angle[0];
            end = angle[1];
        }
        layer.onNorm = [needle, start, end](float n) {
            needle->rotation = start + (end - start) * n;
            needle->transformDirty = true;
        };
    } else if (kind == "filmstrip") {
        buildFilmstrip(layer, style, stylePath);
    } else {
        fail(stylePath + ".kind",
             "unknown meter style '" + kind + "' (use bar, needle, filmstrip)");
    }
}

}  // namespace orvane::gui
