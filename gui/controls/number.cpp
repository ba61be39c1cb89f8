// The number control: a box with the parameter's value text, dragged like a knob (mouse
// input). Also the value text that menus and numbers share.
#include "gui/gui_impl.h"
#include "gui/layout_limits.h"

namespace orvane::gui {

void Gui::Impl::addValueText(Layer& layer, const Json& json, const std::string& path, float width) {
    Layer box;
    box.w = width;
    box.h = layer.h;
    PaintPtr<tvg::Text> text(makeText(json, box, path));
    layer.fit = textFit(json, width, path);
    layer.format = layoutText(json, "format", "{text}", path);
    layer.text = text.get();
    layer.scene->add(text.release());
}

void Gui::Impl::buildNumber(Layer& layer, const Json& json, const std::string& path) {
    layer.kind = ControlKind::Number;
    layer.param = paramFor(json, path, true, "param");
    layer.drag = num(json, "drag", 200, path);
    const Json style = json.contains("style") ? json["style"] : Json::object();
    addBackground(layer, style, path + ".style", "#18181c", -1);
    addValueText(layer, json, path, layer.w);
}

}  // namespace orvane::gui
