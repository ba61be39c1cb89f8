// The renderer's private state and the seams between its parts. Every part of the renderer is
// a member of Gui::Impl, declared here and defined in the file named beside it, so each part
// can change without touching the others:
//
//   gui.cpp              facade, construction, tick, render, pixel formats
//   tree_queries.cpp     layerBoxes, moveLayer, cursorAt, isTreeLayer
//   image_size.cpp       Gui::imageSize
//   layout_load.cpp      load (transactional), fonts, readAsset
//   layer_builder.cpp    buildLayer, plain layer types, children, blend, masks, ids
//   overlay.cpp          overlay message and badge
//   pictures.cpp         pictures and Lottie animations
//   lottie_guard.cpp     Lottie data confined to the project and stripped of expressions
//   paint_style.cpp      fills, strokes, text styles, parameter references
//   effects.cpp          layer effects and control backgrounds
//   controls/*.cpp       one file per control kind (knob, slider, button, menu, number, meter,
//                        segmented, xy)
//   bindings.cpp         "bind" records: reading and evaluation
//   frame_update.cpp     updateLayer, paramNorm, meterValue
//   mouse_input.cpp      mouse handlers and hit testing
//   default_layout.cpp   the generated layout
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/gui.h"
#include "gui/layer.h"
#include "gui/layout_values.h"
#include "gui/vg/vector_graphics.h"
#include "gui/vg_use.h"

namespace orvane::gui {

// Frees a vector-layer paint that nobody owns (a scene or picture built but never added).
struct PaintFree {
    void operator()(tvg::Paint* p) const { tvg::Paint::rel(p); }
};
template <class T>
using PaintPtr = std::unique_ptr<T, PaintFree>;

// The layout error for a layer type or key whose builder is not part of this build yet.
[[noreturn]] inline void notAvailableYet(const std::string& path, const std::string& what) {
    fail(path, what + ": not available in this build yet");
}

struct Gui::Impl {
    // Scratch of one load: what it made that is not yet owned by the tree.
    struct Build {
        std::vector<std::unique_ptr<tvg::Animation>> animations;
        std::unordered_map<std::string, Layer*> ids;
        int depth = 0;   // layers being built, nested (see kMaxDepth)
        int layers = 0;  // layers built (see kMaxLayers)
    };

    // Layers nest at most this deep (children, a control's own sub-layers and masks alike).
    static constexpr int kMaxDepth = 64;

    GuiHost& host;
    struct MeterReading {
        int slot;
        float value;
    };
    std::vector<MeterReading> meterCache;  // readings taken during the current tick
    VgUser tvgUser;  // before, and destroyed after, every member that holds vector paints

    float designWidth = 600, designHeight = 400;
    bool resizable = true;
    float minScale = 0.5f, maxScale = 2;
    std::string projectDir;
    std::string fontFolder;  // see Gui::allowFontFolder
    Color background{0x12, 0x12, 0x16, 0xff};

    std::unique_ptr<tvg::SwCanvas> canvas;
    tvg::Paint* rootPaint = nullptr;  // owned by the canvas
    std::unique_ptr<Layer> root;
    std::vector<std::unique_ptr<tvg::Animation>> animations;
    std::vector<uint32_t> pixels;
    int lastWidth = 0, lastHeight = 0;
    bool dirty = true;
    bool drewLastRender = false;  // the last render() drew; the canvas knows where
    bool undrawable = false;  // the vector layer has no rasteriser: frames show the background only
    tvg::ColorSpace colorSpace = tvg::ColorSpace::ARGB8888;

    // Drag state of the mouse input.
    Layer* pressed = nullptr;
    Layer* pressedPreset = nullptr;
    float dragNorm = 0, dragX = 0, dragY = 0;

    std::unique_ptr<Layer> pendingLayer;  // a layer built without a parent, until taken
    std::vector<std::unique_ptr<Layer>> maskLayers;
    std::map<std::string, std::string> fonts;  // layout font name -> registered name
    std::set<std::string> registeredFonts;     // what this Gui registered, one per file content

    tvg::Scene* overlay = nullptr;  // owned by the canvas
    std::string overlayText;
    tvg::Scene* badge = nullptr;  // owned by the canvas
    std::string badgeText;

    explicit Impl(GuiHost& host);
    ~Impl();

    // gui.cpp
    // Ends an open gesture, takes the layer tree off the canvas and frees it with its
    // animations.
    void dropTree();
    bool tick(double seconds);
    const uint32_t* render(int width, int height);

    // layout_load.cpp
    void load(const Project& project);
    void loadFonts(const Json& document);
    std::vector<unsigned char> readFont(const std::string& file, const std::string& path) const;
    std::vector<unsigned char> readAsset(const std::string& file, const std::string& path) const;

    // layer_builder.cpp
    Layer* buildLayer(const Json& json, const std::string& path, Layer* parent, Build& build);
    // Takes over the layer that buildLayer built without a parent.
    std::unique_ptr<Layer> takePending();

    // overlay.cpp
    void setOverlay(const std::string& text);
    void buildBadge();

    // pictures.cpp
    static bool hasPicture(const Json& json, const char* key);
    tvg::Paint* loadPicture(const std::string& file, const std::string& path);
    tvg::Paint* loadInlineSvg(const std::string& markup, const std::string& path);
    tvg::Paint* naturalPicture(const Json& json, const std::string& path, const char* key);
    static tvg::Paint* placed(tvg::Picture* picture, float x, float y, float w, float h);
    tvg::Paint* fittedPicture(const Json& json, float w, float h, const std::string& path);
    tvg::Animation* loadLottie(const Json& json, float w, float h, const std::string& path,
                               Build& build);

    // paint_style.cpp (applyFill and applyStroke: paint_style.h)
    tvg::Text* makeText(const Json& json, const Layer& layer, const std::string& path);
    // The text keys' "size" and "minSize" for a box `width` wide.
    static TextFit textFit(const Json& json, float width, const std::string& path);
    int paramFor(const Json& json, const std::string& path, bool required, const char* key);

    // effects.cpp
    void parseEffects(tvg::Scene* scene, const Json& effects, const std::string& path);
    void addBackground(Layer& layer, const Json& style, const std::string& path,
                       const char* defaultColor, float defaultRadius);

    // controls/knob.cpp
    void buildKnob(Layer& layer, const Json& json, const std::string& path, Build& build);
    void buildVectorKnob(Layer& layer, const Json& style, const std::string& stylePath);
    void buildRotateKnob(Layer& layer, const Json& style, const std::string& stylePath);
    // Also the meter's "filmstrip" style.
    void buildFilmstrip(Layer& layer, const Json& style, const std::string& stylePath);
    void buildLottieControl(Layer& layer, const Json& style, const std::string& stylePath,
                            Build& build);
    // controls/slider.cpp
    void buildSlider(Layer& layer, const Json& json, const std::string& path, Build& build);
    // controls/button.cpp ("button" and "switch")
    void buildButton(Layer& layer, const Json& json, const std::string& path, Build& build);
    // controls/menu.cpp
    void buildMenu(Layer& layer, const Json& json, const std::string& path);
    // controls/number.cpp
    void buildNumber(Layer& layer, const Json& json, const std::string& path);
    // The value text of a menu or number: the layer's text keys and its "format", laid out in
    // the first `width` units of the layer.
    void addValueText(Layer& layer, const Json& json, const std::string& path, float width);
    // controls/meter.cpp
    void buildMeter(Layer& layer, const Json& json, const std::string& path, Build& build);
    // controls/segmented.cpp
    void buildSegmented(Layer& layer, const Json& json, const std::string& path);
    // controls/xy.cpp
    void buildXY(Layer& layer, const Json& json, const std::string& path, Build& build);
    // The pad's lines and handle over its background, and its onXY drawing.
    void buildPad(Layer& layer, const Json& json, const std::string& path, Build& build);

    // bindings.cpp
    void parseBindings(Layer& layer, const Json& bind, const std::string& path);
    void evaluateBindings(Layer& layer);

    // frame_update.cpp
    void updateLayer(Layer& layer, const Affine& parent, double seconds);
    float paramNorm(int index);
    float meterValue(int slot);
    // A meter read by a meter control or a binding: its slot, whether it reads in decibels (the
    // peaks) and the range it shows: -60 to 0 dB for a peak, 0 to 24 otherwise, or the object's
    // "range" [low, high]. Fails at `namePath` for a meter the engine does not have.
    struct MeterSource {
        int slot = -1;
        bool db = true;
        float low = -60, high = 0;
    };
    MeterSource meterSource(const std::string& name, const std::string& namePath,
                            const Json& object, const std::string& objectPath);

    // mouse_input.cpp
    void mouseDown(float x, float y, Modifiers mods, int clicks);
    void mouseDrag(float x, float y, Modifiers mods);
    void mouseUp();
    void mouseWheel(float x, float y, float delta, Modifiers mods);
    Layer* hitTest(Layer& layer, float x, float y);
    // The slider position under a design point, not clamped.
    float sliderNormAt(const Layer& layer, float x, float y);
    // performEdit of the layer's parameter at a normalised position (no begin or end).
    void setNorm(const Layer& layer, float n);
    // performEdit of an xy layer's parameters at a design point.
    void setXY(const Layer& layer, float x, float y);
    // beginEdit, performEdit with the parameter's default, endEdit.
    void resetToDefault(int param);

    // tree_queries.cpp
    std::vector<LayerBox> layerBoxes() const;
    bool moveLayer(const std::string& path, float x, float y);
    int cursorAt(float x, float y);
    // A layer of the document under `parent`, as opposed to a part that a control made for
    // itself (generated with its owner's path, or read from one of the control's own keys).
    static bool isTreeLayer(const Layer& parent, const Layer& child);
};

}  // namespace orvane::gui
