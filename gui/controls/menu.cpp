// The menu control: a box with the parameter's value text and a chevron; a click asks the host
// for the choice popup (mouse input).
#include <algorithm>

#include "gui/gui_impl.h"

namespace orvane::gui {

void Gui::Impl::buildMenu(Layer& layer, const Json& json, const std::string& path) {
    layer.kind = ControlKind::Menu;
    layer.param = paramFor(json, path, true, "param");
    const Json style = json.contains("style") ? json["style"] : Json::object();
    const std::string stylePath = path + ".style";
    addBackground(layer, style, stylePath, "#2a2d33", -1);

    // The value text keeps clear of the chevron.
    float textWidth = layer.w;
    if (flag(style, "arrow", true, stylePath)) {
        const float h = layer.h;
        const float s = std::min(6.0f, 0.18f * h);
        const float x0 = layer.w - 0.45f * h, cy = h / 2;
        const Color c =
            parseColor(style.contains("arrowColor") ? style["arrowColor"] : Json("#a6a6b2"),
                       stylePath + ".arrowColor");
        auto* chevron = tvg::Shape::gen();
        chevron->moveTo(x0 - s, cy - s / 2);
        chevron->lineTo(x0, cy + s / 2);
        chevron->lineTo(x0 + s, cy - s / 2);
        chevron->strokeWidth(1.5f);
        chevron->strokeFill(c.r, c.g, c.b, c.a);
        chevron->strokeCap(tvg::StrokeCap::Round);
        chevron->strokeJoin(tvg::StrokeJoin::Round);
        layer.scene->add(chevron);
        textWidth = std::max(x0 - s - 4, 0.0f);
    }
    addValueText(layer, json, path, textWidth);
}

}  // namespace orvane::gui
