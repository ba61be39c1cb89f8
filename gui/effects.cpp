// Layer effects ("effects": blur, drop shadow, fill, tint, tritone as scene effects) and the
// backgrounds of box-shaped controls. Not built yet: a layout that uses them fails with a clear
// layout error.
#include <algorithm>

#include "gui/gui_impl.h"
#include "gui/paint_style.h"

namespace orvane::gui {

void Gui::Impl::parseEffects(tvg::Scene*, const Json&, const std::string& path) {
    notAvailableYet(path, "layer effects");
}

void Gui::Impl::addBackground(Layer& layer, const Json& style, const std::string& path,
                              const char* defaultColor, float defaultRadius) {
    const Json fill = style.contains("background") ? style["background"] : Json(defaultColor);
    if (fill.is_string() && (fill == "none" || fill == "transparent")) return;
    PaintPtr<tvg::Shape> box(tvg::Shape::gen());
    const float radius =
        num(style, "radius",
            defaultRadius >= 0 ? defaultRadius : std::min(layer.w, layer.h) * 0.25f, path);
    box->appendRect(0, 0, layer.w, layer.h, radius, radius);
    applyFill(box.get(), fill, layer.w, layer.h, path + ".background");
    if (style.contains("border")) applyStroke(box.get(), style["border"], path + ".border");
    layer.scene->add(box.release());
}

}  // namespace orvane::gui
