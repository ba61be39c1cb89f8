// Mouse input and hit testing: presses, drags, releases and wheel turns over controls become
// parameter edits and preset requests through the host. Every edit opened with beginEdit is
// closed with endEdit: a press that arrives while a gesture is still open, and a layout reload
// during a drag, end the open gesture first. Host calls that may run a modal menu or dialog
// (during which the layout can be reloaded) get copies of what they need, and no layer is
// touched after they return except through `pressedPreset`, which a reload clears.
#include <algorithm>
#include <cmath>

#include "gui/gui_impl.h"

namespace orvane::gui {

namespace {

// Design units of vertical travel for the whole range when a layer's own length is unusable.
constexpr float kDefaultDrag = 200;

bool shown(const Layer& layer) { return layer.visible && layer.opacity > 0; }

// The design point in the layer's own box; false when the layer is scaled to nothing.
bool localPoint(const Layer& layer, float x, float y, float& lx, float& ly) {
    Affine inverse;
    if (!layer.world.invert(inverse)) return false;
    lx = inverse.mapX(x, y);
    ly = inverse.mapY(x, y);
    return true;
}

bool takesInput(const Layer& layer) {
    switch (layer.kind) {
        case ControlKind::Knob:
        case ControlKind::Slider:
        case ControlKind::Button:
        case ControlKind::Menu:
        case ControlKind::Segmented:
        case ControlKind::Number:
            return layer.param >= 0;
        case ControlKind::XY:
            return layer.param >= 0 || layer.paramY >= 0;
        case ControlKind::PresetName:
        case ControlKind::PresetButton:
            return true;
        default:
            return false;
    }
}

// The walk below a layer that is itself shown, topmost child first. Hidden layers are passed
// over together with their subtrees: nothing under a hidden parent takes input.
Layer* hitShown(Layer& layer, float x, float y) {
    for (auto it = layer.children.rbegin(); it != layer.children.rend(); ++it) {
        if (!shown(**it)) continue;
        if (Layer* hit = hitShown(**it, x, y)) return hit;
    }
    if (!takesInput(layer)) return nullptr;
    float lx, ly;
    if (!localPoint(layer, x, y, lx, ly)) return nullptr;
    return lx >= 0 && lx <= layer.w && ly >= 0 && ly <= layer.h ? &layer : nullptr;
}

// Axis-aligned bounds of the layer's box in design units.
struct Box {
    float x, y, w, h;
};
Box worldBox(const Layer& layer) {
    const Affine& m = layer.world;
    const float xs[] = {m.mapX(0, 0), m.mapX(layer.w, 0), m.mapX(0, layer.h),
                        m.mapX(layer.w, layer.h)};
    const float ys[] = {m.mapY(0, 0), m.mapY(layer.w, 0), m.mapY(0, layer.h),
                        m.mapY(layer.w, layer.h)};
    const auto [x0, x1] = std::minmax_element(std::begin(xs), std::end(xs));
    const auto [y0, y1] = std::minmax_element(std::begin(ys), std::end(ys));
    return {*x0, *y0, *x1 - *x0, *y1 - *y0};
}

// The plain value at a normalised position, following the parameter's taper.
double valueAt(const ParameterSpec& spec, double n, bool roundLabelled) {
    n = std::clamp(n, 0.0, 1.0);
    if (!spec.labels.empty()) {
        const double v = spec.min + (spec.max - spec.min) * n;
        return roundLabelled ? std::round(v) : v;
    }
    if (spec.taper == ParameterSpec::TaperLog && spec.min > 0)
        return spec.min * std::pow(spec.max / spec.min, n);
    if (spec.taper == ParameterSpec::TaperSlow) return spec.min + (spec.max - spec.min) * n * n;
    return spec.min + (spec.max - spec.min) * n;
}

bool opensGesture(const Layer& layer) {
    return layer.kind == ControlKind::Knob || layer.kind == ControlKind::Slider ||
           layer.kind == ControlKind::Number;
}

}  // namespace

Layer* Gui::Impl::hitTest(Layer& layer, float x, float y) {
    for (const Layer* at = &layer; at; at = at->parent)
        if (!shown(*at)) return nullptr;
    return hitShown(layer, x, y);
}

float Gui::Impl::sliderNormAt(const Layer& layer, float x, float y) {
    float lx, ly;
    if (!localPoint(layer, x, y, lx, ly)) return 0;
    return layer.vertical ? 1 - ly / std::max(layer.h, 1.0f) : lx / std::max(layer.w, 1.0f);
}

void Gui::Impl::setNorm(const Layer& layer, float n) {
    if (!std::isfinite(n)) return;
    const ParameterSpec* spec = host.paramSpec(layer.param);
    if (!spec) return;
    const double value = valueAt(*spec, n, true);
    if (std::isfinite(value)) host.performEdit(layer.param, value);
}

void Gui::Impl::setXY(const Layer& layer, float x, float y) {
    float lx, ly;
    if (!localPoint(layer, x, y, lx, ly) || !std::isfinite(lx) || !std::isfinite(ly)) return;
    const int param = layer.param, paramY = layer.paramY;
    const double nx = std::clamp(lx / std::max(layer.w, 1.0f), 0.0f, 1.0f);
    const double ny = std::clamp(1 - ly / std::max(layer.h, 1.0f), 0.0f, 1.0f);
    auto edit = [&](int index, double n) {
        if (index < 0) return;
        const ParameterSpec* spec = host.paramSpec(index);
        if (!spec) return;
        const double value = valueAt(*spec, n, false);
        if (std::isfinite(value)) host.performEdit(index, value);
    };
    edit(param, nx);
    edit(paramY, ny);
}

void Gui::Impl::resetToDefault(int param) {
    if (param < 0) return;
    host.beginEdit(param);
    if (const ParameterSpec* spec = host.paramSpec(param))
        host.performEdit(param, spec->defaultValue);
    host.endEdit(param);
}

void Gui::Impl::mouseDown(float x, float y, Modifiers mods, int clicks) {
    // A press without a release for the previous one: that gesture ends here.
    if (pressed || pressedPreset) mouseUp();
    if (!root) return;
    Layer* hit = hitTest(*root, x, y);
    if (!hit) return;

    if (hit->kind == ControlKind::PresetName || hit->kind == ControlKind::PresetButton) {
        hit->scene->opacity(static_cast<uint8_t>(std::lroundf(hit->opacity * 255 * 0.6f)));
        pressedPreset = hit;
        dirty = true;
        const std::string action = hit->kind == ControlKind::PresetName ? "menu" : hit->action;
        const Box box = worldBox(*hit);
        host.presetAction(action, box.x, box.y, box.w, box.h);
        // The host ran a menu or a dialog: the release happened inside it.
        if (action == "menu" || action == "save") mouseUp();
        return;
    }

    const int param = hit->param;
    const bool reset = clicks >= 2 || mods.alt || mods.command;
    if (reset && (opensGesture(*hit) || hit->kind == ControlKind::XY)) {
        const int paramY = hit->kind == ControlKind::XY ? hit->paramY : -1;
        resetToDefault(param);
        if (paramY >= 0 && host.paramSpec(paramY)) resetToDefault(paramY);
        return;
    }

    switch (hit->kind) {
        case ControlKind::Button: {
            const ParameterSpec* spec = host.paramSpec(param);
            if (!spec) return;
            if (hit->momentary) {
                pressed = hit;
                const double max = spec->max;
                host.beginEdit(param);
                host.performEdit(param, max);
                return;
            }
            const double min = spec->min, max = spec->max;
            const bool labelled = !spec->labels.empty();
            const double v = host.paramValue(param);
            double next;
            if (labelled)
                next = v + 1 > max ? min : v + 1;
            else
                next = min >= max || (v - min) / (max - min) < 0.5 ? max : min;
            host.beginEdit(param);
            host.performEdit(param, next);
            host.endEdit(param);
            return;
        }
        case ControlKind::Menu: {
            const Box box = worldBox(*hit);
            host.choiceMenu(param, box.x, box.y, box.w, box.h);
            return;
        }
        case ControlKind::Segmented: {
            const ParameterSpec* spec = host.paramSpec(param);
            Affine inverse;
            if (!spec || hit->segments <= 0 || !hit->world.invert(inverse)) return;
            const float lx = inverse.mapX(x, y), ly = inverse.mapY(x, y);
            const float frac =
                hit->vertical ? ly / std::max(hit->h, 1.0f) : lx / std::max(hit->w, 1.0f);
            const int index = std::clamp(static_cast<int>(static_cast<float>(hit->segments) * frac),
                                         0, hit->segments - 1);
            const double value = spec->min + index;
            host.beginEdit(param);
            host.performEdit(param, value);
            host.endEdit(param);
            return;
        }
        case ControlKind::XY:
            pressed = hit;
            if (param >= 0) host.beginEdit(param);
            if (hit->paramY >= 0) host.beginEdit(hit->paramY);
            setXY(*hit, x, y);
            return;
        case ControlKind::Knob:
        case ControlKind::Slider:
        case ControlKind::Number:
            pressed = hit;
            dragNorm = paramNorm(param);
            dragX = x;
            dragY = y;
            host.beginEdit(param);
            if (hit->kind == ControlKind::Slider) setNorm(*hit, sliderNormAt(*hit, x, y));
            return;
        default:
            return;
    }
}

void Gui::Impl::mouseDrag(float x, float y, Modifiers mods) {
    if (!pressed || !std::isfinite(x) || !std::isfinite(y)) return;
    Layer& layer = *pressed;
    switch (layer.kind) {
        case ControlKind::Slider:
            setNorm(layer, sliderNormAt(layer, x, y));
            return;
        case ControlKind::XY:
            setXY(layer, x, y);
            return;
        case ControlKind::Knob:
        case ControlKind::Number: {
            // A length that is not a positive number would divide by zero or turn the drag
            // around; such a control takes the default length.
            const float drag =
                std::isfinite(layer.drag) && layer.drag > 0 ? layer.drag : kDefaultDrag;
            const float factor = mods.shift ? 0.2f : 1.0f;
            const float n = dragNorm + (dragY - y) / drag * factor;
            if (mods.shift) {
                dragNorm = std::clamp(n, 0.0f, 1.0f);
                dragY = y;
            }
            setNorm(layer, n);
            // Past an end the anchor moves to it, so turning back responds at once.
            if (n < 0 || n > 1) {
                dragNorm = std::clamp(n, 0.0f, 1.0f);
                dragY = y;
            }
            return;
        }
        default:
            return;
    }
}

void Gui::Impl::mouseUp() {
    if (Layer* layer = pressed) {
        pressed = nullptr;
        const int param = layer->param;
        if (layer->kind == ControlKind::Button && layer->momentary) {
            if (const ParameterSpec* spec = host.paramSpec(param))
                host.performEdit(param, spec->min);
        }
        const int paramY = layer->kind == ControlKind::XY ? layer->paramY : -1;
        if (param >= 0) host.endEdit(param);
        if (paramY >= 0) host.endEdit(paramY);
    }
    if (Layer* layer = pressedPreset) {
        pressedPreset = nullptr;
        layer->scene->opacity(static_cast<uint8_t>(std::lroundf(layer->opacity * 255)));
        dirty = true;
    }
}

void Gui::Impl::mouseWheel(float x, float y, float delta, Modifiers mods) {
    if (!root || !std::isfinite(delta)) return;
    Layer* hit = hitTest(*root, x, y);
    if (!hit) return;
    switch (hit->kind) {
        case ControlKind::Knob:
        case ControlKind::Slider:
        case ControlKind::Menu:
        case ControlKind::Segmented:
        case ControlKind::Number:
            break;
        default:
            return;
    }
    const int param = hit->param;
    const ParameterSpec* spec = host.paramSpec(param);
    if (!spec) return;
    float step;
    if (spec->labels.empty())
        step = delta * (mods.shift ? 0.002f : 0.01f);
    else
        step = (delta > 0 ? 1.0f : -1.0f) / static_cast<float>(spec->max - spec->min);
    host.beginEdit(param);
    setNorm(*hit, paramNorm(param) + step);
    host.endEdit(param);
}

}  // namespace orvane::gui
