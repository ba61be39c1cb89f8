// The knob control in its four drawing styles: vector (track, value arc and pointer), rotate
// (a picture turned about the knob's centre), filmstrip (one cell of a strip of frames) and
// lottie (an animation scrubbed by the value). Each style installs the layer's onNorm, which
// the frame update calls with the parameter's normalised value.
#include "gui/controls/control_geometry.h"
#include "gui/gui_impl.h"
#include "gui/paint_style.h"

namespace orvane::gui {

namespace {

// Appends the arc from a0 to a1 (degrees clockwise from 12 o'clock) to the shape's path.
void appendArc(tvg::Shape* shape, float cx, float cy, float r, float a0, float a1) {
    // The arc is added to whatever path the shape holds, so a caller that redraws must reset the
    // shape first. An empty sweep leaves the path untouched.
    traceArc(
        cx, cy, r, a0, a1, [shape](Point p) { shape->moveTo(p.x, p.y); },
        [shape](Point c1, Point c2, Point p) { shape->cubicTo(c1.x, c1.y, c2.x, c2.y, p.x, p.y); });
}

// The "angle" pair of a style: the angles of the values 0 and 1.
void readAngles(const Json& style, const std::string& path, float& start, float& end) {
    // The defaults are set before the early return, so start and end are valid even without an
    // "angle". They sweep 270 degrees and leave a 90 degree gap at the bottom. A given end below
    // start is accepted and reverses the direction.
    start = -135;
    end = 135;
    if (!style.is_object() || !style.contains("angle")) return;
    const Json& angle = style["angle"];
    const char* message = "must be [start, end] in degrees";
    // The size is checked before the elements are indexed below; an array that is too short gets
    // the same message as one with elements of the wrong type.
    if (!angle.is_array() || angle.size() < 2) fail(path + ".angle", message);
    // Elements past the second are not read.
    const std::vector<float> pair =
        numbers(Json::array({angle[0], angle[1]}), 2, path + ".angle", message);
    start = pair[0];
    end = pair[1];
}

// The matrix that rotates by `degrees` about (cx, cy).
tvg::Matrix rotationAbout(float degrees, float cx, float cy) {
    // The translation terms keep (cx, cy) in place. A turn of 90 degrees about (32, 32) has c = 0
    // and s = 1 and takes (32, 8) to (-8 + 64, 32) = (56, 32): from the top to the right, so
    // positive angles turn clockwise on a screen whose y runs down.
    const float t = degrees * 3.1415927f / 180;
    const float c = std::cos(t), s = std::sin(t);
    return {c, -s, cx - cx * c + cy * s, s, c, cy - cx * s - cy * c, 0, 0, 1};
}

}  // namespace

// Reads what the four styles share, then hands over to one builder, which adds the paints to the
// layer's scene and installs onNorm.
void Gui::Impl::buildKnob(Layer& layer, const Json& json, const std::string& path, Build& build) {
    layer.kind = ControlKind::Knob;
    layer.param = paramFor(json, path, true, "param");
    layer.drag = num(json, "drag", 200, path);

    // The style is a local copy that ends with this call, so the builders must read what they need
    // now and let onNorm capture plain values, not references into the JSON.
    const Json style = json.contains("style") ? json["style"] : Json{{"kind", "vector"}};
    const std::string stylePath = path + ".style";
    if (!style.is_object()) fail(stylePath, "must be an object");
    const std::string kind = str(style, "kind", "vector", stylePath);

    // A picture style without its picture falls back to the plain vector knob.
    const bool missingPicture =
        ((kind == "rotate" || kind == "filmstrip") && !hasPicture(style, "image")) ||
        (kind == "lottie" && !hasPicture(style, "src"));
    // The fallback passes an empty object, so the picture style's other members are dropped too: a
    // rotate style with "angle": [0, 90] but no image sweeps from -135 to 135. It is tested before
    // the filmstrip branch, so a strip without its image never reaches the check of "frames".
    if (missingPicture || kind == "vector")
        buildVectorKnob(layer, missingPicture ? Json::object() : style, stylePath);
    else if (kind == "filmstrip")
        buildFilmstrip(layer, style, stylePath);
    else if (kind == "lottie")
        buildLottieControl(layer, style, stylePath, build);
    else if (kind == "rotate")
        buildRotateKnob(layer, style, stylePath);
    else
        fail(stylePath + ".kind",
             "unknown knob style '" + kind + "' (use vector, rotate, filmstrip, lottie)");
}

// The base stands still and is added first, so the turning picture is drawn over it.
void Gui::Impl::buildRotateKnob(Layer& layer, const Json& style, const std::string& stylePath) {
    const float w = layer.w, h = layer.h;
    if (hasPicture(style, "base")) {  // a file only: inline markup does not count here
        PaintPtr<tvg::Paint> picture(
            loadPicture(style["base"].get<std::string>(), stylePath + ".base"));
        layer.scene->add(placed(static_cast<tvg::Picture*>(picture.release()), 0, 0, w, h));
    }
    // The rotation is put on a scene around the picture, so replacing that matrix for each value
    // leaves the picture's own placement alone.
    PaintPtr<tvg::Scene> turning(tvg::Scene::gen());
    turning->add(
        placed(static_cast<tvg::Picture*>(naturalPicture(style, stylePath, "image")), 0, 0, w, h));
    float start, end;
    readAngles(style, stylePath, start, end);
    // The raw pointer is taken before release() empties the holder. The layer's scene owns the
    // paint from then on, so the callback may be used only while that scene lives.
    tvg::Scene* scene = turning.get();
    layer.scene->add(turning.release());
    // The angle is computed from the value each time and does not build on the last one: with the
    // default range, 0.75 gives -135 + 270 * 0.75 = 67.5 degrees.
    layer.onNorm = [scene, start, end, cx = w / 2, cy = h / 2](float n) {
        scene->transform(rotationAbout(start + (end - start) * n, cx, cy));
    };
}

void Gui::Impl::buildVectorKnob(Layer& layer, const Json& style, const std::string& stylePath) {
    float start, end;
    readAngles(style, stylePath, start, end);
    const bool bipolar = flag(style, "bipolar", false, stylePath);
    const float cx = layer.w / 2, cy = layer.h / 2;
    // Half the shorter side is the unit for the style's radius, ring, length and inset. In a 64 x
    // 64 layer R is 32, so the default ring lies at 0.88 * 32 = 28.16. Stroke widths are not
    // scaled by it.
    const float R = std::min(layer.w, layer.h) / 2;
    PaintPtr<tvg::Scene> knob(tvg::Scene::gen());

    // The parts are added from back to front: body, track, value arc, pointer.
    if (style.contains("body")) {
        const Json& body = style["body"];
        const std::string bodyPath = stylePath + ".body";
        PaintPtr<tvg::Shape> disc(tvg::Shape::gen());
        const float radius = num(body, "radius", 0.72f, bodyPath) * R;
        disc->appendCircle(cx, cy, radius, radius);
        applyFill(disc.get(), body.contains("fill") ? body["fill"] : Json("#2a2d33"), layer.w,
                  layer.h, bodyPath + ".fill");
        if (body.contains("stroke")) applyStroke(disc.get(), body["stroke"], bodyPath + ".stroke");
        knob->add(disc.release());
    }

    // A stroke object given under `key`, or the default one.
    auto strokeOf = [&](const char* key, const char* color, float width) {
        return style.contains(key) ? style[key] : Json{{"color", color}, {"width", width}};
    };
    const float ring = num(style, "ring", 0.88f, stylePath) * R;

    PaintPtr<tvg::Shape> track(tvg::Shape::gen());
    // The track does not depend on the value, so its path is built once here.
    appendArc(track.get(), cx, cy, ring, start, end);
    applyStroke(track.get(), strokeOf("track", "#34373e", 4), stylePath + ".track");
    track->strokeCap(tvg::StrokeCap::Round);
    knob->add(track.release());

    // The value arc gets its stroke now but no path; onNorm traces that.
    PaintPtr<tvg::Shape> arcShape(tvg::Shape::gen());
    applyStroke(arcShape.get(), strokeOf("arc", "#a855f7", 4), stylePath + ".arc");
    arcShape->strokeCap(tvg::StrokeCap::Round);
    tvg::Shape* arc = arcShape.get();
    knob->add(arcShape.release());

    // Stays null when "pointer" is given as something other than an object, such as false; onNorm
    // then skips it.
    tvg::Shape* pointer = nullptr;
    float inner = 0, outer = 0;
    if (!style.contains("pointer") || style["pointer"].is_object()) {
        const Json p = strokeOf("pointer", "#ecedef", 3);
        const std::string pointerPath = stylePath + ".pointer";
        PaintPtr<tvg::Shape> line(tvg::Shape::gen());
        applyStroke(line.get(), p, pointerPath);
        line->strokeCap(tvg::StrokeCap::Round);
        outer = num(p, "length", 0.62f, pointerPath) * R;
        inner = num(p, "inset", 0.18f, pointerPath) * R;
        pointer = line.get();
        knob->add(line.release());
    }
    layer.scene->add(knob.release());

    // The captures are copies, since the locals are gone when the callback runs.
    layer.onNorm = [=](float n) {
        // Resetting clears the path and keeps the stroke set at build time. Without it each new
        // value would add another arc to the old ones.
        arc->reset();
        const float v = start + (end - start) * n;
        if (!bipolar) {
            appendArc(arc, cx, cy, ring, start, v);
        } else {
            // The arc runs between the middle angle and the value, with the smaller angle first.
            // At n = 0.25 and default angles it covers -67.5 to 0; at 0.5 both ends meet and
            // nothing is traced.
            const float mid = (start + end) * 0.5f;
            appendArc(arc, cx, cy, ring, std::min(v, mid), std::max(v, mid));
        }
        if (pointer) {
            pointer->reset();
            const Point from = pointAt(cx, cy, inner, v), to = pointAt(cx, cy, outer, v);
            pointer->moveTo(from.x, from.y);
            pointer->lineTo(to.x, to.y);
        }
    };
}

void Gui::Impl::buildFilmstrip(Layer& layer, const Json& style, const std::string& stylePath) {
    const float count = num(style, "frames", 0, stylePath);
    // Written as a negated comparison so that NaN is refused too. A missing "frames" reads as 0
    // and fails here.
    if (!(count >= 2)) fail(stylePath + ".frames", "a filmstrip needs at least 2 frames");
    // A strip of more cells than this could not be decoded anyway.
    const int frames = static_cast<int>(std::min(count, 1.0e6f));
    const bool horizontal = str(style, "orientation", "vertical", stylePath) == "horizontal";
    const float w = layer.w, h = layer.h;
    // The whole strip is scaled so that one cell fills the layer: five frames on a 50 x 50 layer
    // make it 50 x 250, whatever the picture's own size.
    const float stripW = horizontal ? w * static_cast<float>(frames) : w;
    const float stripH = horizontal ? h : h * static_cast<float>(frames);

    PaintPtr<tvg::Scene> strip(tvg::Scene::gen());
    strip->add(placed(static_cast<tvg::Picture*>(naturalPicture(style, stylePath, "image")), 0, 0,
                      stripW, stripH));
    tvg::Scene* stripScene = strip.get();
    // The clip belongs to an outer scene and the strip moves inside it, so the window stays put
    // while the frames slide past.
    auto* cell = tvg::Shape::gen();
    cell->appendRect(0, 0, w, h);
    PaintPtr<tvg::Scene> clip(tvg::Scene::gen());
    clip->clip(cell);
    clip->add(strip.release());
    layer.scene->add(clip.release());

    layer.onNorm = [stripScene, frames, horizontal, w, h](float n) {
        // Moves the strip back by whole cells: with five vertical frames of height 50, n = 0.5
        // picks index 2 and shifts it by -100.
        const auto index = static_cast<float>(stepIndex(frames, n));
        if (horizontal)
            stripScene->translate(-index * w, 0);
        else
            stripScene->translate(0, -index * h);
    };
}

void Gui::Impl::buildLottieControl(Layer& layer, const Json& style, const std::string& stylePath,
                                   Build& build) {
    tvg::Animation* animation = loadLottie(style, layer.w, layer.h, stylePath, build);
    layer.scene->add(animation->picture());
    // Frames count from 0, so the last of 60 is 59.
    float first = 0, last = animation->totalFrame() - 1;
    // A "frames" that is not an array of exactly two is ignored and the whole animation is used.
    // Two elements of the wrong type do reach numbers() and its message.
    if (style.contains("frames") && style["frames"].is_array() && style["frames"].size() == 2) {
        const std::vector<float> frames =
            numbers(style["frames"], 2, stylePath + ".frames", "must be [first, last] frames");
        first = frames[0];
        last = frames[1];
    }
    // The value is mapped linearly, so [10, 20] at 0.5 shows frame 15, and a pair with last below
    // first runs backwards.
    layer.onNorm = [animation, first, last](float n) {
        animation->frame(first + (last - first) * n);
    };
}

}  // namespace orvane::gui
