// Small queries on the layer tree for hosts and the layout designer: layer outlines, moving a
// layer by its JSON path, and the cursor over a point.
#include "gui/gui_impl.h"

namespace orvane::gui {

// Goes by the last segment of the child's path: "layers[0].children[2]" gives "children[2]" and
// passes, while a child that repeats its parent's path is rejected.
bool Gui::Impl::isTreeLayer(const Layer& parent, const Layer& child) {
    if (child.path == parent.path) return false;
    const size_t dot = child.path.rfind('.');
    const std::string last = dot == std::string::npos ? child.path : child.path.substr(dot + 1);
    return last.rfind("layers[", 0) == 0 || last.rfind("children[", 0) == 0;
}

namespace {

bool shown(const Layer& layer) { return layer.visible && layer.opacity > 0; }

// Lists parents before their children. A child that is no tree layer is skipped with everything
// below it; a hidden one is still listed, with visible false for it and its descendants.
void collectBoxes(const Layer& layer, bool ancestorsShown, std::vector<Gui::LayerBox>& boxes) {
    for (const auto& child : layer.children) {
        if (!Gui::Impl::isTreeLayer(layer, *child)) continue;
        const Affine& m = child->world;
        const float w = child->w, h = child->h;
        Gui::LayerBox box;
        box.path = child->path;
        const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        for (int i = 0; i < 4; ++i) {
            // x and y alternate, so corner 2, (w, h), lands in quad[4] and quad[5]. Mapping all
            // four corners keeps the outline right under rotation.
            box.quad[2 * i] = m.mapX(corners[i][0], corners[i][1]);
            box.quad[2 * i + 1] = m.mapY(corners[i][0], corners[i][1]);
        }
        const bool visible = ancestorsShown && shown(*child);
        box.visible = visible;
        boxes.push_back(std::move(box));
        collectBoxes(*child, visible, boxes);
    }
}

}  // namespace

std::vector<Gui::LayerBox> Gui::Impl::layerBoxes() const {
    std::vector<LayerBox> boxes;
    // The root gets no box of its own, but hiding it marks every box as not visible.
    if (root) collectBoxes(*root, shown(*root), boxes);
    return boxes;
}

// Walks down one level per pass, so "layers[1].children[0]" is reached through "layers[1]". False
// when no tree layer has the path; the root itself can't be moved.
bool Gui::Impl::moveLayer(const std::string& path, float x, float y) {
    if (!root) return false;
    Layer* at = root.get();
    while (at) {
        Layer* next = nullptr;
        for (auto& child : at->children) {
            if (!isTreeLayer(*at, *child)) continue;
            if (child->path == path) {
                child->x = x;
                child->y = y;
                // The world matrix that collectBoxes reads is not recomputed here, only flagged as
                // out of date.
                child->transformDirty = true;
                return true;
            }
            if (path.rfind(child->path + ".", 0) == 0) {
                next = child.get();
                break;
            }
        }
        at = next;
    }
    return false;
}

int Gui::Impl::cursorAt(float x, float y) {
    // A pressed layer keeps its cursor even when the point has left it; the hit test runs only
    // without one.
    Layer* layer = pressed;
    if (!layer) {
        if (!root) return 0;
        layer = hitTest(*root, x, y);
        if (!layer) return 0;
    }
    switch (layer->kind) {
        case ControlKind::Button:
        case ControlKind::Menu:
        case ControlKind::Segmented:
        case ControlKind::PresetName:
        case ControlKind::PresetButton:
            return 1;
        case ControlKind::Slider:
            return layer->vertical ? 2 : 3;
        case ControlKind::XY:
            return 4;
        default:
            return 2;
    }
}

}  // namespace orvane::gui
