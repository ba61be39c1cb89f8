// The plug-in GUI renderer seen from outside: a host creates one Gui per editor, hands it a
// project, advances it with tick(), asks render() for pixels and forwards mouse events in design
// units. The Gui reads and edits parameters, meters and presets only through its GuiHost.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/project/project.h"

namespace orvane::gui {

// What the renderer needs of the plug-in (or the studio): parameters, meters and presets.
class GuiHost {
public:
    virtual ~GuiHost() = default;

    // Index of the parameter with that id, -1 when there is none.
    virtual int paramIndex(const std::string& id) = 0;
    // The parameter's description; null for an index out of range.
    virtual const ParameterSpec* paramSpec(int index) = 0;
    // Current plain (not normalised) value.
    virtual double paramValue(int index) = 0;
    virtual void beginEdit(int index) = 0;
    virtual void performEdit(int index, double value) = 0;
    virtual void endEdit(int index) = 0;
    // The value as display text; the empty string out of range.
    virtual std::string paramText(int index, double value) = 0;
    // Meter slot for a name such as "out.peak", -1 when no meter has that name.
    virtual int meterSlot(const std::string& name) = 0;
    // Current reading (a peak meter may reset when read).
    virtual float readMeter(int slot) = 0;
    // Name of the current preset, empty when none.
    virtual std::string presetName() = 0;
    virtual bool presetModified() = 0;
    // "prev", "next", "save" or "menu"; the box is the clicked control's bounds in design units.
    virtual void presetAction(const std::string& action, float x, float y, float w, float h) = 0;
    // Opens the choice popup of a stepped parameter under the box.
    virtual void choiceMenu(int index, float x, float y, float w, float h) = 0;
};

// Modifier keys held during a mouse event. alt: Option on macOS; command: Control on Windows.
struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool command = false;
};

class Gui {
public:
    // One layer's outline for a layout designer.
    struct LayerBox {
        std::string path;    // the layer's JSON path, e.g. "$.gui.layers[2].children[0]"
        float quad[8] = {};  // corners (0,0), (w,0), (w,h), (0,h) in design units, as x, y pairs
        bool visible = true;
    };

    // A box of whole pixels of a render target.
    struct PixelBox {
        int x = 0, y = 0, w = 0, h = 0;
    };

    // Largest render side in pixels; larger requests are refused.
    static constexpr int kMaxRenderSide = 16384;

    // Throws std::runtime_error when the vector layer cannot start.
    explicit Gui(GuiHost& host);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // Builds the project's layout (or the generated one). Throws ProjectError and then keeps
    // the previous layout.
    void load(const Project& project);
    // Fonts named by an absolute path inside `folder` are read as well as the project's own,
    // for a designer that previews fonts from a cache of its own; an empty folder allows none.
    // Other assets, and fonts anywhere else, still have to lie inside the project folder.
    void allowFontFolder(const std::string& folder);
    // An empty text removes the message / the badge.
    void setOverlayMessage(const std::string& text);
    void setBadge(const std::string& text);

    // Read without the lock, on the thread that loads.
    float designWidth() const;
    float designHeight() const;
    bool resizable() const;
    float minScale() const;
    float maxScale() const;

    // Advances the tree; true when the next render will draw.
    bool tick(double seconds);
    // width x height pixels (owned by the Gui), or null for a side <= 0 or above kMaxRenderSide.
    const uint32_t* render(int width, int height);
    // Empty while render() draws the layout. Otherwise (a build whose vector layer has no
    // rasteriser: frames hold only the background) the text a view shows in place of the frame:
    // the overlay message, or a sentence saying that the editor cannot be drawn.
    std::string undrawableText() const;
    // Where the last render() that answered pixels changed them since the render before: the
    // whole frame when it drew everything (a new size, a new pixel format, a failed draw
    // before), nothing when it found nothing to draw. Boxes may overlap.
    std::vector<PixelBox> changedAreas() const;
    // Pixels per row of the last render target; 0 before the first render after a load or a
    // change of pixel format.
    int stride() const;

    void mouseDown(float x, float y, Modifiers mods, int clicks);
    void mouseDrag(float x, float y, Modifiers mods);
    void mouseUp(float x, float y, Modifiers mods);
    void mouseMove(float x, float y);
    void mouseWheel(float x, float y, float delta, Modifiers mods);
    // 0 arrow, 1 pointing hand, 2 up-down resize, 3 left-right resize, 4 crosshair.
    int cursorAt(float x, float y);

    // true: straight-alpha bytes R, G, B, A; false (the default): premultiplied 0xAARRGGBB words.
    void setRgbaOutput(bool rgba);
    std::vector<LayerBox> layerBoxes();
    // Pixel size of a picture file; false when it cannot be read.
    static bool imageSize(const std::string& path, float& w, float& h);
    // Moves the layer with that JSON path; drawn after the next tick.
    bool moveLayer(const std::string& path, float x, float y);

    // The generated layout for a project without one.
    static Json defaultLayout(const Project& project);
    // The contents of one control cell of the given width, relative to the cell.
    static Json controlCell(const ParameterSpec& spec, float width);
    // A group at (x, y) of size w x h holding the preset controls.
    static Json presetBar(float x, float y, float w, float h);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::gui
