// The loaded layout: a tree of layers, one per layer object of the document plus a root that
// holds the background. Each layer owns a vector-layer scene that holds its drawing and the
// scenes of its children, so the scene graph mirrors the layer tree.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/affine.h"
#include "gui/binding.h"
#include "gui/text_fit.h"
#include "gui/vg/vector_graphics.h"

namespace orvane::gui {

// What a layer does with input and with the frame update.
enum class ControlKind : int {
    None = 0,
    Knob = 1,
    Slider = 2,
    Button = 3,  // button and switch
    Meter = 4,
    Label = 5,
    Menu = 6,
    Segmented = 7,
    Number = 8,
    XY = 9,
    PresetName = 10,
    PresetButton = 11,
};

struct Layer {
    std::string id;
    std::string type;
    // JSON path of the layer's object; sub-layers generated from built-in JSON carry the path
    // of the layer that generated them, sub-layers read from a control's key end in that key.
    std::string path;
    // Owned by the parent's scene (the root's by the canvas, a mask layer's by its content).
    tvg::Scene* scene = nullptr;
    Layer* parent = nullptr;
    std::vector<std::unique_ptr<Layer>> children;  // drawn bottom to top

    float x = 0, y = 0;  // top-left corner in the parent's coordinates
    float w = 0, h = 0;
    float rotation = 0;                          // degrees, clockwise, about the anchor
    float scale = 1;                             // uniform, about the anchor
    float opacity = 1;                           // 0..1
    float anchorX = 0.5f, anchorY = 0.5f;        // fractions of w and h
    float contentScaleX = 1, contentScaleY = 1;  // a group's scale of its content
    bool visible = true;
    bool transformDirty = true;
    Affine world;  // layer box to design units, from the last frame update
    std::vector<Binding> bindings;

    ControlKind kind = ControlKind::None;
    int param = -1;
    bool vertical = true;               // slider, meter, segmented
    float drag = 200;                   // design units of travel for the full range (knob, number)
    std::function<void(float)> onNorm;  // redraws the control for a normalised value
    float lastNorm = -1;

    int meterSlot = -1;
    bool meterDb = true;
    float meterLow = -60, meterHigh = 0;
    float meterFall = 30;  // range units per second
    float meterHeld = -1000;

    tvg::Text* text = nullptr;  // value text (owned by the scene)
    TextFit fit;                // how the value text keeps within the box ("minSize")
    std::string format;
    std::string lastText;

    tvg::Animation* animation = nullptr;  // owned by the Gui's animation list
    bool loop = false;
    float speed = 1;
    float playFrame = 0;

    bool momentary = false;
    int paramY = -1;
    std::function<void(float, float)> onXY;
    float lastY = -1;
    int segments = 0;
    std::string action;
    std::string modifiedMark;
    std::string emptyText;

    Layer() = default;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    // Children go last first.
    ~Layer() {
        while (!children.empty()) children.pop_back();
    }
};

}  // namespace orvane::gui
