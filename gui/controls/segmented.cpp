// The segmented control: one cell per label of a stepped parameter, in a row or a column, with
// the current choice highlighted. Each cell holds a normal and an active look (shape and label);
// the drawing installed here shows exactly one of them per cell.
#include <algorithm>
#include <cmath>
#include <vector>

#include "gui/gui_impl.h"
#include "gui/layout_limits.h"
#include "gui/paint_style.h"

namespace orvane::gui {

namespace {

// Shape and label of one look of one cell.
struct CellLook {
    // Plain pointers that own nothing: the cell scene owns both paints, so a look is usable only
    // while the layer's scene keeps its cells.
    tvg::Paint* shape;
    tvg::Paint* text;
    void show(bool on) const {
        shape->visible(on);
        text->visible(on);
    }
};

}  // namespace

// Builds both looks of every cell once and then only switches their visibility, so a change of
// value creates no paints. Nothing is chosen here: the first onNorm call decides which look each
// cell shows.
void Gui::Impl::buildSegmented(Layer& layer, const Json& json, const std::string& path) {
    layer.kind = ControlKind::Segmented;
    layer.param = paramFor(json, path, true, "param");
    const ParameterSpec* spec = host.paramSpec(layer.param);
    if (!spec || spec->labels.empty())
        fail(path + ".param", "needs a control with options (a switch-type control)");
    const std::vector<std::string> labels = spec->labels;  // the host's spec may not outlive us
    // At least 1, since empty label lists failed above; the divisions by segments rely on it.
    const int segments = static_cast<int>(labels.size());
    layer.segments = segments;
    layer.vertical =
        str(json, "orientation", layer.h > layer.w ? "vertical" : "horizontal", path) == "vertical";

    const Json style = json.contains("style") ? json["style"] : Json::object();
    const std::string stylePath = path + ".style";
    const float gap = num(style, "gap", 2, stylePath);
    const float radius = num(style, "radius", 5, stylePath);
    // There is one gap fewer than cells. Three cells in a width of 300 with gap 2 leave 296, so
    // each is 98.67 wide.
    const float gaps = static_cast<float>(segments - 1) * gap;
    const float cellW = layer.vertical ? layer.w : (layer.w - gaps) / static_cast<float>(segments);
    const float cellH = layer.vertical ? (layer.h - gaps) / static_cast<float>(segments) : layer.h;
    const Json fill = style.contains("fill") ? style["fill"] : Json("#2a2d33");
    const Json activeFill = style.contains("activeFill") ? style["activeFill"] : Json("#7c3aed");

    // Starts at 1 so that labels which are all empty do not cause a division by zero below.
    size_t longest = 1;
    for (const std::string& label : labels) longest = std::max(longest, label.size());
    const float size = num(json, "size", 12, path);
    // One size for all labels, set by the longest: each byte counts as 0.56 of the text size, and
    // 6 units of the cell width stay free. A cell 98.67 wide with one-letter labels allows 165, so
    // the requested size stands; 40 letters allow only 4.1, and the lower limit of 6 applies.
    const float textSize =
        std::max(6.0f, std::min(size, (cellW - 6) / (static_cast<float>(longest) * 0.56f)));
    const Color color = parseColor(style.contains("color") ? style["color"] : Json("#a6a6b2"),
                                   stylePath + ".color");
    const Color activeColor =
        parseColor(style.contains("activeColor") ? style["activeColor"] : Json("#1a1006"),
                   stylePath + ".activeColor");

    // A copy of the layer's JSON keeps its other text settings, while alignment and size are
    // replaced to suit a cell.
    Json textJson = json;
    textJson["align"] = "center";
    textJson["valign"] = "middle";
    textJson["size"] = textSize;
    Layer cellBox;
    cellBox.w = cellW;
    cellBox.h = cellH;

    std::vector<CellLook> normal, active;
    for (int i = 0; i < segments; ++i) {
        PaintPtr<tvg::Scene> cell(tvg::Scene::gen());
        const float offset = static_cast<float>(i);
        if (layer.vertical)
            cell->translate(0, offset * (cellH + gap));
        else
            cell->translate(offset * (cellW + gap), 0);
        auto cellShape = [&](const Json& paint, const std::string& paintPath) {
            PaintPtr<tvg::Shape> shape(tvg::Shape::gen());
            shape->appendRect(0, 0, cellW, cellH, radius, radius);
            applyFill(shape.get(), paint, cellW, cellH, paintPath);
            return shape;
        };
        auto cellText = [&](const Color& c) {
            PaintPtr<tvg::Text> text(makeText(textJson, cellBox, path));
            text->text(boundedText(labels[static_cast<size_t>(i)]).c_str());
            text->fill(c.r, c.g, c.b);
            return text;
        };
        auto normalShape = cellShape(fill, stylePath + ".fill");
        auto activeShape = cellShape(activeFill, stylePath + ".activeFill");
        auto normalText = cellText(color);
        auto activeText = cellText(activeColor);
        // The pointers are taken before release() below, which leaves the owners empty. Shapes are
        // added before texts so that the labels lie on top.
        normal.push_back({normalShape.get(), normalText.get()});
        active.push_back({activeShape.get(), activeText.get()});
        cell->add(normalShape.release());
        cell->add(activeShape.release());
        cell->add(normalText.release());
        cell->add(activeText.release());
        layer.scene->add(cell.release());
    }

    // The captured pointers stay valid as long as layer.scene holds the cells. The level maps to
    // the nearest index, halves upward: with two cells 0.49 gives 0 and 0.5 gives 1. The clamp
    // keeps a level outside 0..1 on an end cell, and a single cell is always selected.
    layer.onNorm = [normal = std::move(normal), active = std::move(active), segments](float n) {
        const int selected = std::clamp(
            static_cast<int>(std::lroundf(static_cast<float>(segments - 1) * n)), 0, segments - 1);
        for (int i = 0; i < segments; ++i) {
            active[static_cast<size_t>(i)].show(i == selected);
            normal[static_cast<size_t>(i)].show(i != selected);
        }
    };
}

}  // namespace orvane::gui
