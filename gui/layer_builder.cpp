// Building one layer of the layout: the keys every layer has, the plain layer types, the
// dispatch to the control builders, children, blend modes, masks and layer ids.
#include <algorithm>
#include <cmath>
#include <map>

#include "gui/gui_impl.h"
#include "gui/layout_limits.h"
#include "gui/paint_style.h"

namespace orvane::gui {

namespace {

// The table is built once, on the first call, and shared afterwards. Its keys are the exact
// spellings a layout may use, and parseBlend also prints them in its error, so a mode added here
// is accepted and listed without another change.
const std::map<std::string, tvg::BlendMethod>& blendMethods() {
    static const std::map<std::string, tvg::BlendMethod> methods{
        {"normal", tvg::BlendMethod::Normal},
        {"multiply", tvg::BlendMethod::Multiply},
        {"screen", tvg::BlendMethod::Screen},
        {"overlay", tvg::BlendMethod::Overlay},
        {"darken", tvg::BlendMethod::Darken},
        {"lighten", tvg::BlendMethod::Lighten},
        {"colorDodge", tvg::BlendMethod::ColorDodge},
        {"colorBurn", tvg::BlendMethod::ColorBurn},
        {"hardLight", tvg::BlendMethod::HardLight},
        {"softLight", tvg::BlendMethod::SoftLight},
        {"difference", tvg::BlendMethod::Difference},
        {"exclusion", tvg::BlendMethod::Exclusion},
        {"hue", tvg::BlendMethod::Hue},
        {"saturation", tvg::BlendMethod::Saturation},
        {"color", tvg::BlendMethod::Color},
        {"luminosity", tvg::BlendMethod::Luminosity},
        {"add", tvg::BlendMethod::Add}};
    return methods;
}

// The lookup is case-sensitive: "colorBurn" matches, "colorburn" fails. The error text is put
// together only on a miss and starts "add, color, colorBurn, colorDodge".
tvg::BlendMethod parseBlend(const std::string& name, const std::string& path) {
    const auto& methods = blendMethods();
    const auto it = methods.find(name);
    if (it != methods.end()) return it->second;
    std::string names;  // the map keeps them in byte-wise order
    for (const auto& [known, method] : methods) names += (names.empty() ? "" : ", ") + known;
    fail(path, "unknown blend mode '" + name + "' (use: " + names + ")");
}

// Anything but the three named actions gets "Presets". buildLayer checks the action before it asks
// for a label, so there the fallback stands for "menu" alone.
const char* presetButtonLabel(const std::string& action) {
    if (action == "prev") return "<";
    if (action == "next") return ">";
    if (action == "save") return "Save";
    return "Presets";
}

// The dashed outline of an image layer without a picture.
tvg::Shape* picturePlaceholder(float w, float h) {
    auto* shape = tvg::Shape::gen();
    // The stroke is centred on the outline and reaches 0.75 to each side, so an inset of 1 keeps
    // it inside the box: a width of 100 gives a rectangle from 1 to 99. The clamp stops a box
    // smaller than 2 from giving a negative size.
    shape->appendRect(1, 1, std::max(w - 2, 0.0f), std::max(h - 2, 0.0f), 6, 6);
    shape->strokeWidth(1.5f);
    shape->strokeFill(150, 155, 165, 140);
    const float dashes[] = {5, 4};
    shape->strokeDash(dashes, 2);
    return shape;
}

// Moves every paint of `scene` into a new scene, masked by `mask`, which takes its place.
void maskContent(tvg::Scene* scene, tvg::Scene* mask, tvg::MaskMethod method) {
    auto* content = tvg::Scene::gen();
    // A copy of the list, because the loop removes paints from the scene it would otherwise be
    // iterating over.
    const std::vector<tvg::Paint*> paints(scene->paints().begin(), scene->paints().end());
    for (tvg::Paint* p : paints) {
        // The extra reference keeps the paint alive between remove, which drops the old scene's
        // hold, and add, which takes the new one. unref(false) then gives it back without freeing.
        p->ref();
        scene->remove(p);
        content->add(p);
        p->unref(false);
    }
    // The mask goes on the inner scene, so the layer's own scene stays the same object: pointers
    // to it remain valid, and its blend mode, effects and opacity apply to the masked result.
    content->mask(mask, method);
    scene->add(content);
}

}  // namespace

// Leaves pendingLayer empty. Call it straight after a parentless buildLayer, since the next such
// build replaces whatever is still waiting there.
std::unique_ptr<Layer> Gui::Impl::takePending() { return std::move(pendingLayer); }

// Reads the common keys, draws the type's own content into a new scene, then adds children, blend,
// effects, mask and bindings, recursing for nested layers. The layer joins its parent only at the
// very end, so a failure on the way throws with the parent not yet holding it. The returned
// pointer is not owning: the parent's children own the layer, or pendingLayer does when there is
// no parent.
Layer* Gui::Impl::buildLayer(const Json& json, const std::string& path, Layer* parent,
                             Build& build) {
    if (!json.is_object()) fail(path, "a layer must be an object");
    // Tested before the guard counts this layer, so depth is the number of enclosing builds: with
    // 64 already open, the next one is refused. This also bounds the recursion on the call stack.
    if (build.depth >= kMaxDepth)
        fail(path,
             "layers are nested too deeply (at most " + std::to_string(kMaxDepth) + " levels)");
    // Lowers the depth again on every way out, including a throw from a nested build.
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } depthGuard(build.depth);
    // Unlike the depth, this count never goes down during a load. Generated parts count too: a
    // presetButton without children uses three, itself and its two parts.
    if (++build.layers > kMaxLayers)
        fail(path, "one layer too many (a layout may have at most " + std::to_string(kMaxLayers) +
                       " layers)");

    auto layer = std::make_unique<Layer>();
    Layer& L = *layer;
    L.path = path;
    L.parent = parent;
    PaintPtr<tvg::Scene> scene;
    try {
        L.id = str(json, "id", "", path);
        L.type = str(json, "type", "", path);
        if (L.type.empty()) fail(path, "missing 'type'");
        L.x = num(json, "x", 0, path);
        L.y = num(json, "y", 0, path);
        // A missing size means the parent's size, or the design size when there is no parent.
        L.w = num(json, "w", parent ? parent->w : designWidth, path);
        L.h = num(json, "h", parent ? parent->h : designHeight, path);
        L.rotation = num(json, "rotation", 0, path);
        L.scale = num(json, "scale", 1, path);
        L.opacity = std::clamp(num(json, "opacity", 1, path), 0.0f, 1.0f);
        L.visible = flag(json, "visible", true, path);
        if (json.contains("anchor")) {
            const std::vector<float> anchor = numbers(json["anchor"], 2, path + ".anchor",
                                                      "must be [x, y] in 0..1 of the layer box");
            L.anchorX = anchor[0];
            L.anchorY = anchor[1];
        }
        scene.reset(tvg::Scene::gen());
        // Must be set before any content is built, because nested buildLayer calls add their
        // scenes to parent->scene.
        L.scene = scene.get();

        const std::string& type = L.type;
        if (type == "group") {
            if (json.contains("content")) {
                const char* message = "must be [width, height] of the group's content";
                const Json& given = json["content"];
                // Rejects an element that is not a number with the message for the whole key. A
                // value that is not an array skips the loop and is left to numbers() below.
                for (const Json& side : given.is_array() ? given : Json::array())
                    if (!side.is_number()) fail(path + ".content", message);
                const std::vector<float> content = numbers(given, 2, path + ".content", message);
                // Written as a negated comparison so that NaN is refused along with zero and
                // negative sizes, which could not serve as divisors below.
                if (!(content[0] > 0) || !(content[1] > 0)) fail(path + ".content", message);
                // A group 300 wide with content 600 wide gets a horizontal scale of 0.5. The axes
                // are independent, so the content may be stretched.
                L.contentScaleX = L.w / content[0];
                L.contentScaleY = L.h / content[1];
            }
        } else if (type == "image") {
            if (hasPicture(json, "src"))
                scene->add(fittedPicture(json, L.w, L.h, path));
            else
                scene->add(picturePlaceholder(L.w, L.h));
        } else if (type == "rect" || type == "ellipse") {
            // Held by a PaintPtr until the scene takes it, because a bad fill or stroke throws and
            // the shape would otherwise leak.
            PaintPtr<tvg::Shape> shape(tvg::Shape::gen());
            if (type == "rect") {
                const float radius = num(json, "radius", 0, path);
                shape->appendRect(0, 0, L.w, L.h, radius, radius);
            } else {
                shape->appendCircle(L.w / 2, L.h / 2, L.w / 2, L.h / 2);
            }
            if (json.contains("fill"))
                applyFill(shape.get(), json["fill"], L.w, L.h, path + ".fill");
            if (json.contains("stroke")) applyStroke(shape.get(), json["stroke"], path + ".stroke");
            scene->add(shape.release());
        } else if (type == "text") {
            PaintPtr<tvg::Text> text(makeText(json, L, path));
            // Fixed text is fitted once, here. The label and presetName branches store the fit and
            // format in the layer instead, for text that changes later.
            showFitted(text.get(), layoutText(json, "text", "", path), textFit(json, L.w, path));
            scene->add(text.release());
        } else if (type == "label") {
            L.kind = ControlKind::Label;
            L.param = paramFor(json, path, true, "param");
            PaintPtr<tvg::Text> text(makeText(json, L, path));
            L.fit = textFit(json, L.w, path);
            L.format = layoutText(json, "format", "{text}", path);
            L.text = text.get();
            scene->add(text.release());
        } else if (type == "presetName") {
            L.kind = ControlKind::PresetName;
            PaintPtr<tvg::Text> text(makeText(json, L, path));
            L.fit = textFit(json, L.w, path);
            // A preset name of any length keeps within its box, beside the preset buttons:
            // at its size, cut with an ellipsis, unless the layout lets it shrink first.
            if (L.fit.minSize <= 0) L.fit.minSize = L.fit.size;
            L.format = layoutText(json, "format", "{name}{modified}", path);
            L.modifiedMark = layoutText(json, "modifiedMark", " *", path);
            L.emptyText = layoutText(json, "empty", "Default", path);
            L.text = text.get();
            scene->add(text.release());
        } else if (type == "presetButton") {
            L.kind = ControlKind::PresetButton;
            L.action = str(json, "action", "menu", path);
            if (L.action != "prev" && L.action != "next" && L.action != "save" &&
                L.action != "menu")
                fail(path + ".action",
                     "unknown action '" + L.action + "' (use prev, next, save, menu)");
            // The mere presence of the key turns the generated look off, so an empty array gives a
            // button with no drawing of its own.
            if (!json.contains("children")) {
                // A generated look, reported under this layer's own path.
                const Json look[] = {{{"type", "rect"},
                                      {"w", L.w},
                                      {"h", L.h},
                                      {"radius", std::min(L.w, L.h) * 0.3f},
                                      {"fill", "#2a2d33"}},
                                     {{"type", "text"},
                                      {"text", presetButtonLabel(L.action)},
                                      {"w", L.w},
                                      {"h", L.h},
                                      {"size", 13},
                                      {"color", "#e6e6ee"}}};
                // The parts carry no id, so several preset buttons cannot clash in build.ids.
                for (const Json& part : look) buildLayer(part, path, &L, build);
            }
        } else if (type == "lottie") {
            L.animation = loadLottie(json, L.w, L.h, path, build);
            scene->add(L.animation->picture());
            // An animation loops by default unless the layer has a "bind" key; an explicit "loop"
            // wins either way.
            L.loop = flag(json, "loop", !json.contains("bind"), path);
            L.speed = num(json, "speed", 1, path);
        } else if (type == "knob") {
            buildKnob(L, json, path, build);
        } else if (type == "slider") {
            buildSlider(L, json, path, build);
        } else if (type == "button" || type == "switch") {
            buildButton(L, json, path, build);
        } else if (type == "meter") {
            buildMeter(L, json, path, build);
        } else if (type == "menu") {
            buildMenu(L, json, path);
        } else if (type == "number") {
            buildNumber(L, json, path);
        } else if (type == "segmented") {
            buildSegmented(L, json, path);
        } else if (type == "xy") {
            buildXY(L, json, path, build);
        } else {
            fail(path + ".type",
                 "unknown layer type '" + type +
                     "' (use group, image, rect, ellipse, text, label, lottie, knob, slider, "
                     "button, switch, meter, menu, number, segmented, xy, presetName, "
                     "presetButton)");
        }

        // Any layer type may have children. They are built after the type's own content and so are
        // drawn over it.
        if (json.contains("children")) {
            const Json& children = json["children"];
            if (!children.is_array()) fail(path + ".children", "must be an array of layers");
            for (size_t i = 0; i < children.size(); ++i)
                buildLayer(children[i], path + ".children[" + std::to_string(i) + "]", &L, build);
        }

        if (json.contains("blend")) {
            const Json& blend = json["blend"];
            if (!blend.is_string()) fail(path + ".blend", "must be a blend mode name");
            scene->blend(parseBlend(blend.get<std::string>(), path + ".blend"));
        }
        if (json.contains("effects")) parseEffects(scene.get(), json["effects"], path + ".effects");

        // This has to follow the content and the children: maskContent moves only the paints
        // present when it runs, and one added to the scene later would escape the mask.
        if (json.contains("mask")) {
            const Json& mask = json["mask"];
            if (!mask.is_object() || !mask.contains("layer"))
                fail(path + ".mask", "must be {\"mode\": \"alpha\", \"layer\": { ...layer... }}");
            const std::string mode = str(mask, "mode", "alpha", path + ".mask");
            tvg::MaskMethod method;
            if (mode == "alpha")
                method = tvg::MaskMethod::Alpha;
            else if (mode == "invAlpha")
                method = tvg::MaskMethod::InvAlpha;
            else if (mode == "luma")
                method = tvg::MaskMethod::Luma;
            else if (mode == "invLuma")
                method = tvg::MaskMethod::InvLuma;
            else
                fail(path + ".mask.mode", "mask mode must be alpha, invAlpha, luma or invLuma");
            // A copy, so that missing sizes can be filled in. The mask is built without a parent
            // and would otherwise default to the design size, say 600 by 400 for a layer of 80 by
            // 40.
            Json maskLayer = mask["layer"];
            if (maskLayer.is_object()) {
                if (!maskLayer.contains("w")) maskLayer["w"] = L.w;
                if (!maskLayer.contains("h")) maskLayer["h"] = L.h;
            }
            buildLayer(maskLayer, path + ".mask.layer", nullptr, build);
            std::unique_ptr<Layer> built = takePending();
            maskContent(scene.get(), built->scene, method);  // the content owns its scene now
            // The Layer object must outlive this call even though its scene now belongs to the
            // content: build.ids may point to it or to its children.
            maskLayers.push_back(std::move(built));
        }

        if (json.contains("bind")) parseBindings(L, json["bind"], path + ".bind");

        // Opacity was clamped to 0..1 above, so the result fits a byte: 0.5 gives 127.5, which
        // rounds to 128.
        scene->opacity(static_cast<uint8_t>(std::lroundf(L.opacity * 255)));
        scene->visible(L.visible);

        if (!L.id.empty()) {
            // Ids are unique across the whole load, masks included. Nested layers register first,
            // so when a parent and its child share an id, the error names the parent.
            if (build.ids.count(L.id)) fail(path + ".id", "duplicate layer id '" + L.id + "'");
            build.ids[L.id] = &L;
        }
    } catch (const Json::exception& e) {
        // A value the JSON library could not convert: reported at the layer that holds it.
        fail(path, e.what());
    }

    // Scene and layer are appended together, which keeps the scene graph and the layer tree in the
    // same order. L stays valid because moving the unique_ptr does not move the Layer.
    if (parent) {
        parent->scene->add(scene.release());
        parent->children.push_back(std::move(layer));
        return &L;
    }
    scene.release();  // the caller gives the scene its owner at once
    // The slot is free by now, as a mask built inside this layer was taken out of it right after
    // its own build.
    pendingLayer = std::move(layer);
    return &L;
}

}  // namespace orvane::gui
