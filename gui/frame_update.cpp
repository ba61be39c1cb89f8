// The frame update: one depth-first walk per tick that evaluates bindings, redraws controls
// whose values changed, rebuilds value texts, plays Lottie animations and recomputes the
// layers' transforms. It sets `dirty` only for changes that are visible.
#include <algorithm>
#include <cmath>

#include "engine/project/number_text.h"
#include "gui/gui_impl.h"
#include "gui/layout_limits.h"
#include "gui/playback.h"

namespace orvane::gui {

namespace {

// Replaces every occurrence, left to right; inserted text is not scanned again for `token`.
void replaceAll(std::string& s, const std::string& token, const std::string& with) {
    // Resuming behind the inserted text also guarantees an end when `with` itself contains the
    // token.
    for (size_t at = s.find(token); at != std::string::npos; at = s.find(token, at + with.size()))
        s.replace(at, token.size(), with);
}

// A number printed into a value text's 31 characters.
std::string printed(int decimals, double value) { return formatFixedCut(value, decimals, 31); }

// Layer box to parent coordinates: translate(x + ox, y + oy) ∘ rotate ∘ scale ∘ translate(-o).
Affine localTransform(const Layer& l) {
    const float theta = l.rotation * 3.1415927f / 180.0f;
    const float c = std::cos(theta), s = std::sin(theta), k = l.scale;
    const float ox = l.anchorX * l.w, oy = l.anchorY * l.h;
    // The translation keeps the anchor point fixed under rotation and scale. A 100 x 50 box at (0,
    // 0) with anchors 0.5 and scale 2 gets tx = 50 - 100 = -50 and ty = 25 - 50 = -25, so it grows
    // evenly around its centre.
    return {k * c,
            k * s,
            -k * s,
            k * c,
            l.x + ox - k * c * ox + k * s * oy,
            l.y + oy - k * s * ox - k * c * oy};
}

}  // namespace

float Gui::Impl::paramNorm(int index) {
    const ParameterSpec* spec = host.paramSpec(index);
    if (!spec) return 0;
    const double v = host.paramValue(index);
    if (std::isnan(v)) return 0;  // no position, and no redraw on every tick for it
    // An empty or reversed range gives 0 instead of a division by zero.
    double n = spec->max > spec->min ? (v - spec->min) / (spec->max - spec->min) : 0.0;
    n = std::clamp(n, 0.0, 1.0);
    // Labelled parameters keep evenly spaced positions. Otherwise a log taper over 20..20000 puts
    // 200 at log(10) / log(1000) = 1/3, and the slow taper shows a quarter of the range at 0.5.
    if (spec->labels.empty()) {
        if (spec->taper == ParameterSpec::TaperLog && spec->min > 0)
            n = std::clamp(
                std::log(std::max(v, spec->min) / spec->min) / std::log(spec->max / spec->min), 0.0,
                1.0);
        else if (spec->taper == ParameterSpec::TaperSlow)
            n = std::sqrt(n);
    }
    return static_cast<float>(n);
}

Gui::Impl::MeterSource Gui::Impl::meterSource(const std::string& name, const std::string& namePath,
                                              const Json& object, const std::string& objectPath) {
    MeterSource m;
    m.slot = host.meterSlot(name);
    if (m.slot < 0) fail(namePath, "unknown meter '" + name + "'");
    // The name alone decides the unit: ".peak" anywhere in it means decibels. A "range" below
    // replaces the bounds but leaves this choice as it is.
    m.db = name.find(".peak") != std::string::npos;
    m.low = m.db ? -60.0f : 0.0f;
    m.high = m.db ? 0.0f : 24.0f;
    if (object.contains("range")) {
        const std::vector<float> range =
            numbers(object["range"], 2, objectPath + ".range", "must be [low, high]");
        m.low = range[0];
        m.high = range[1];
    }
    return m;
}

// Layers that show the same slot share one host reading. Nothing here drops old entries, so a slot
// keeps its value until meterCache is emptied.
float Gui::Impl::meterValue(int slot) {
    for (const MeterReading& r : meterCache)
        if (r.slot == slot) return r.value;
    const float value = host.readMeter(slot);
    meterCache.push_back({slot, value});
    return value;
}

void Gui::Impl::updateLayer(Layer& layer, const Affine& parent, double seconds) {
    // Runs before everything else so that values set by bindings already count in this tick's
    // drawing and transform.
    evaluateBindings(layer);

    auto showText = [&](const std::string& made) {
        // A format fills in texts of the project (names, units, value texts) of any length.
        const std::string s = boundedText(made);
        // Compares the bounded text, which is what lastText stores; an unchanged text costs no new
        // fitting and no redraw.
        if (s == layer.lastText) return;
        layer.lastText = s;
        showFitted(layer.text, s, layer.fit);
        dirty = true;
    };
    switch (layer.kind) {
        case ControlKind::Knob:
        case ControlKind::Slider:
        case ControlKind::Button:
        case ControlKind::Segmented:
            if (layer.onNorm) {
                const float n = paramNorm(layer.param);
                if (n != layer.lastNorm) {
                    layer.lastNorm = n;
                    layer.onNorm(n);
                    dirty = true;
                }
            }
            break;
        case ControlKind::Meter:
            if (layer.onNorm) {
                float v = meterValue(layer.meterSlot);
                // The floor of 0.000001 keeps silence at -120 dB instead of minus infinity; a
                // reading of 0.5 becomes about -6 dB.
                if (layer.meterDb) v = 20.0f * std::log10(std::max(v, 0.000001f));
                // Rises at once but falls by at most meterFall per second, and not below the
                // current reading: held at -10 with a fall of 20, a tick of 0.05 s gives -11.
                if (v >= layer.meterHeld)
                    layer.meterHeld = v;
                else
                    layer.meterHeld = std::max(
                        layer.meterHeld - static_cast<float>(seconds) * layer.meterFall, v);
                const float n = std::clamp(
                    (layer.meterHeld - layer.meterLow) / (layer.meterHigh - layer.meterLow), 0.0f,
                    1.0f);
                // Skips movements of up to 0.2 % of the scale. lastNorm stays at the last drawn
                // position, so slow drift adds up until it crosses the threshold.
                if (std::fabs(n - layer.lastNorm) > 0.002f) {
                    layer.lastNorm = n;
                    layer.onNorm(n);
                    dirty = true;
                }
            }
            break;
        case ControlKind::Label:
        case ControlKind::Menu:
        case ControlKind::Number:
            if (layer.text) {
                const double value = host.paramValue(layer.param);
                const ParameterSpec* spec = host.paramSpec(layer.param);
                std::string s = layer.format;
                replaceAll(s, "{text}", host.paramText(layer.param, value));
                // Without a spec only {text} is filled in; the other tokens stay in the text as
                // written.
                if (spec) {
                    replaceAll(s, "{name}", spec->name);
                    replaceAll(s, "{unit}", spec->unit);
                    replaceAll(s, "{value}", printed(spec->decimals, value));
                    // Linear and unclamped, unlike paramNorm: 200 in 20..20000 prints as 1 percent
                    // even where a log taper puts the knob at a third.
                    const double percent = spec->min < spec->max
                                               ? (value - spec->min) / (spec->max - spec->min) * 100
                                               : 0.0;
                    replaceAll(s, "{percent}", printed(0, percent));
                }
                showText(s);
            }
            break;
        case ControlKind::XY:
            if (layer.onXY) {
                // An axis without a parameter rests in the middle.
                const float nx = layer.param < 0 ? 0.5f : paramNorm(layer.param);
                const float ny = layer.paramY < 0 ? 0.5f : paramNorm(layer.paramY);
                // A change on either axis redraws with both, since onXY takes the pair.
                if (nx != layer.lastNorm || ny != layer.lastY) {
                    layer.lastNorm = nx;
                    layer.lastY = ny;
                    layer.onXY(nx, ny);
                    dirty = true;
                }
            }
            break;
        case ControlKind::PresetName:
            if (layer.text) {
                const std::string name = host.presetName();
                std::string s = layer.format;
                replaceAll(s, "{name}", name.empty() ? layer.emptyText : name);
                replaceAll(s, "{modified}", host.presetModified() ? layer.modifiedMark : "");
                showText(s);
            }
            break;
        case ControlKind::None:
        case ControlKind::PresetButton:
            break;
    }

    if (layer.animation && layer.loop) {
        const float total = layer.animation->totalFrame();
        const float duration = layer.animation->duration();
        // Frames per second of the animation: 120 frames over 2 s give 60, so a 0.1 s tick at
        // speed 1 advances 6 frames. Without a duration, 30 is assumed.
        const float rate = duration > 0 ? total / duration : 30.0f;
        layer.playFrame =
            wrapFrame(layer.playFrame, static_cast<float>(seconds) * rate * layer.speed,
                      std::max(total, 1.0f));
        layer.animation->frame(layer.playFrame);
        dirty = true;
    }

    const Affine local = localTransform(layer);
    if (layer.transformDirty) {
        // The library's matrix is row by row, hence a, c, tx before b, d, ty. The content scale
        // multiplies only the x and y columns, so it acts before the local transform and leaves
        // the translation alone.
        layer.scene->transform({local.a * layer.contentScaleX, local.c * layer.contentScaleY,
                                local.tx, local.b * layer.contentScaleX,
                                local.d * layer.contentScaleY, local.ty, 0, 0, 1});
        layer.transformDirty = false;
        dirty = true;
    }
    // Recomputed every tick, even when this layer's own transform is unchanged, because an
    // ancestor may have moved. It leaves out the content scale, so it maps the layer's own box.
    layer.world = parent.then(local);

    const Affine& w = layer.world;
    // Children live in content coordinates, so their parent matrix includes the content scale:
    // with contentScaleX 2 and no other scaling or rotation, a child's x of 10 lies 20 from the
    // layer's origin.
    const Affine inner{w.a * layer.contentScaleX,
                       w.b * layer.contentScaleX,
                       w.c * layer.contentScaleY,
                       w.d * layer.contentScaleY,
                       w.tx,
                       w.ty};
    for (auto& child : layer.children) updateLayer(*child, inner, seconds);
}

}  // namespace orvane::gui
