// Layer effects ("effects": blur, drop shadow, fill, tint, tritone as scene effects on the
// layer's own scene) and the rounded backgrounds of box-shaped controls.
#include <algorithm>

#include "gui/gui_impl.h"
#include "gui/layout_limits.h"
#include "gui/paint_style.h"

namespace orvane::gui {

namespace {

// Turns project JSON into ThorVG objects: parseEffects appends one scene effect per array entry to
// the scene it is given, and addBackground puts a filled, optionally bordered rectangle into a
// layer's scene. Both take missing keys from built-in defaults and lengthen the path as they
// descend, so that an error names the exact key. Effect colours come through colorOf, which sends
// its fallback through the same parser as project input.
Color colorOf(const Json& effect, const char* key, const char* fallback, const std::string& path) {
    const auto it = effect.is_object() ? effect.find(key) : effect.end();
    if (!effect.is_object() || it == effect.end()) return parseColor(Json(fallback), path);
    return parseColor(*it, path + "." + key);
}

}  // namespace

void Gui::Impl::parseEffects(tvg::Scene* scene, const Json& effects, const std::string& path) {
    if (!effects.is_array()) fail(path, "must be an array of effects");
    if (effects.size() > kMaxLayerEffects)
        fail(path, "holds " + std::to_string(effects.size()) +
                       " effects (a layer may have at most " + std::to_string(kMaxLayerEffects) +
                       ")");
    // Array order is the order of application: with two fills, the later one wins.
    for (size_t i = 0; i < effects.size(); ++i) {
        const Json& e = effects[i];
        const std::string p = path + "[" + std::to_string(i) + "]";
        // A missing type, or an entry that is not an object, comes back as "" and ends in the
        // unknown-effect error below.
        const std::string type = str(e, "type", "", p);
        if (type == "blur") {
            // The effect arguments are variadic, so each must already have the exact type the
            // library reads, double or int; nothing converts them at the call.
            const double sigma = num(e, "sigma", 4, p);
            const int quality = static_cast<int>(num(e, "quality", 75, p));
            scene->add(tvg::SceneEffect::GaussianBlur, sigma, 0, 0, quality);
        } else if (type == "dropShadow") {
            const Color c = colorOf(e, "color", "#000000", p);
            // Scales 0..1 to 0..255 and truncates, so 0.5 gives 127. The shadow's alpha comes from
            // here alone; c.a is not passed on.
            const int opacity = static_cast<int>(num(e, "opacity", 0.6f, p) * 255);
            const double angle = num(e, "angle", 90, p);
            const double distance = num(e, "distance", 4, p);
            // Raises "blur": 0 to 0.1, so the library still gets a positive blur.
            const double blur = std::max(num(e, "blur", 6, p), 0.1f);
            const int quality = static_cast<int>(num(e, "quality", 75, p));
            scene->add(tvg::SceneEffect::DropShadow, int{c.r}, int{c.g}, int{c.b}, opacity, angle,
                       distance, blur, quality);
        } else if (type == "fill") {
            const Color c = colorOf(e, "color", "#ffffff", p);
            scene->add(tvg::SceneEffect::Fill, int{c.r}, int{c.g}, int{c.b}, int{c.a});
        } else if (type == "tint") {
            const Color black = colorOf(e, "black", "#000000", p);
            const Color white = colorOf(e, "white", "#ffffff", p);
            const double intensity = num(e, "intensity", 100, p);
            scene->add(tvg::SceneEffect::Tint, int{black.r}, int{black.g}, int{black.b},
                       int{white.r}, int{white.g}, int{white.b}, intensity);
        } else if (type == "tritone") {
            const Color s = colorOf(e, "shadow", "#000000", p);
            const Color m = colorOf(e, "midtone", "#808080", p);
            const Color h = colorOf(e, "highlight", "#ffffff", p);
            const int blend = static_cast<int>(num(e, "blend", 0, p));
            scene->add(tvg::SceneEffect::Tritone, int{s.r}, int{s.g}, int{s.b}, int{m.r}, int{m.g},
                       int{m.b}, int{h.r}, int{h.g}, int{h.b}, blend);
        } else {
            fail(p + ".type",
                 "unknown effect '" + type + "' (use blur, dropShadow, fill, tint, tritone)");
        }
    }
}

void Gui::Impl::addBackground(Layer& layer, const Json& style, const std::string& path,
                              const char* defaultColor, float defaultRadius) {
    const Json background = style.is_object() && style.contains("background") ? style["background"]
                                                                              : Json(defaultColor);
    // The string test must come first, because get<std::string>() throws on a gradient object.
    // Returning here also skips the radius and border, so errors in those go unreported.
    if (background.is_string() &&
        (background.get<std::string>() == "none" || background.get<std::string>() == "transparent"))
        return;
    PaintPtr<tvg::Shape> shape(tvg::Shape::gen());
    const float automatic = std::min(layer.w, layer.h) * 0.25f;
    // A negative defaultRadius selects the automatic one, a quarter of the shorter side: 120 x 24
    // gives 6.
    const float radius = num(style, "radius", defaultRadius >= 0 ? defaultRadius : automatic, path);
    shape->appendRect(0, 0, layer.w, layer.h, radius, radius);
    applyFill(shape.get(), background, layer.w, layer.h, path + ".background");
    if (style.is_object() && style.contains("border"))
        applyStroke(shape.get(), style["border"], path + ".border");
    // Ownership passes to the scene only now, after fill and stroke have been parsed, so an error
    // in either adds nothing.
    layer.scene->add(shape.release());
}

}  // namespace orvane::gui
