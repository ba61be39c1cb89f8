// The small readers with which builders paint: fills (colours and gradients), strokes, text
// styles, and parameter references resolved through the host.
#include "gui/paint_style.h"

#include <vector>

#include "gui/gui_impl.h"

namespace orvane::gui {

// A string gives a solid colour and an object a gradient, whose coordinates are fractions of the w
// x h box. Errors carry the JSON path of the faulty part.
void applyFill(tvg::Shape* shape, const Json& value, float w, float h, const std::string& path) {
    if (value.is_string()) {
        const Color c = parseColor(value, path);
        shape->fill(c.r, c.g, c.b, c.a);
        return;
    }
    if (!value.is_object()) fail(path, "must be a colour or a gradient object");
    const auto stopsIt = value.find("stops");
    if (stopsIt == value.end() || !stopsIt->is_array() || stopsIt->size() < 2)
        fail(path + ".stops", "needs at least two [offset, colour] pairs");
    std::vector<tvg::Fill::ColorStop> stops;
    for (size_t i = 0; i < stopsIt->size(); ++i) {
        // The shape of the pair is checked before its elements are read; parseColor checks the
        // second one.
        const Json& stop = (*stopsIt)[i];
        const std::string stopPath = path + ".stops[" + std::to_string(i) + "]";
        if (!stop.is_array() || stop.size() != 2 || !stop[0].is_number())
            fail(stopPath, "must be [offset, \"#colour\"]");
        const Color c = parseColor(stop[1], stopPath);
        stops.push_back({stop[0].get<float>(), c.r, c.g, c.b, c.a});
    }
    tvg::Fill* gradient = nullptr;
    if (value.contains("linear")) {
        // The numbers are read before the gradient is created, so a bad array cannot leak one. On
        // a 200 x 50 box, [0, 0, 1, 0] runs from (0, 0) to (200, 0). If both kinds are given,
        // "linear" wins.
        const std::vector<float> p = numbers(value["linear"], 4, path + ".linear",
                                             "must be [x1, y1, x2, y2] in 0..1 of the layer box");
        const float x1 = p[0] * w, y1 = p[1] * h;
        const float x2 = p[2] * w, y2 = p[3] * h;
        auto* linear = tvg::LinearGradient::gen();
        linear->linear(x1, y1, x2, y2);
        gradient = linear;
    } else if (value.contains("radial")) {
        const std::vector<float> p = numbers(value["radial"], 3, path + ".radial",
                                             "must be [cx, cy, r] in 0..1 of the layer box");
        const float cx = p[0] * w, cy = p[1] * h;
        // The radius scales with the longer side, so the gradient stays a circle: 0.5 on a 200 x
        // 100 box is 100 units, which reaches past the top and bottom edges.
        const float r = p[2] * std::max(w, h);
        auto* radial = tvg::RadialGradient::gen();
        // The focal point is the centre itself with radius 0, so the first stop starts there and
        // the colours spread evenly outwards.
        radial->radial(cx, cy, r, cx, cy, 0);
        gradient = radial;
    } else {
        // The gradient is still null here, so the code below depends on fail() not returning.
        fail(path, "gradient needs 'linear' or 'radial'");
    }
    gradient->colorStops(stops.data(), static_cast<uint32_t>(stops.size()));
    shape->fill(gradient);
}

void applyStroke(tvg::Shape* shape, const Json& value, const std::string& path) {
    if (!value.is_object()) fail(path, "must be an object {\"color\": ..., \"width\": ...}");
    const Color c =
        parseColor(value.contains("color") ? value["color"] : Json("#ffffff"), path + ".color");
    const float width = num(value, "width", 1, path);
    const std::string cap = str(value, "cap", "butt", path);
    shape->strokeWidth(width);
    shape->strokeFill(c.r, c.g, c.b, c.a);
    shape->strokeCap(cap == "round"    ? tvg::StrokeCap::Round
                     : cap == "square" ? tvg::StrokeCap::Square
                                       : tvg::StrokeCap::Butt);
}

// Returns a text that belongs to the caller until it is added to a scene. The layer supplies just
// the size of the box in which the text is aligned.
tvg::Text* Gui::Impl::makeText(const Json& json, const Layer& layer, const std::string& path) {
    const std::string font = str(json, "font", "", path);
    std::string registered = kDefaultFont;
    if (!font.empty()) {
        // A font named in the layout must have been declared; the default is used just when no
        // name is given.
        const auto it = fonts.find(font);
        if (it == fonts.end())
            fail(path + ".font", "unknown font '" + font + "' (declare it in gui.fonts)");
        registered = it->second;
    }
    const float size = num(json, "size", 14, path);
    const Color c =
        parseColor(json.is_object() && json.contains("color") ? json["color"] : Json("#ffffff"),
                   path + ".color");
    const std::string align = str(json, "align", "center", path);
    const std::string valign = str(json, "valign", "middle", path);
    // Spacing is set only if one of the keys is present, and the other then counts as 1. Otherwise
    // the renderer's own spacing stays untouched.
    const bool spaced =
        json.is_object() && (json.contains("letterSpacing") || json.contains("lineSpacing"));
    const float letter = num(json, "letterSpacing", 1, path);
    const float line = num(json, "lineSpacing", 1, path);

    // Held by an owner until the release() at the end, so an exception on the way frees it.
    PaintPtr<tvg::Text> text(tvg::Text::gen());
    text->font(registered.c_str());
    text->size(size);
    text->fill(c.r, c.g, c.b);
    text->layout(layer.w, layer.h);
    text->align(align == "left"    ? 0.0f
                : align == "right" ? 1.0f
                                   : 0.5f,
                valign == "top"      ? 0.0f
                : valign == "bottom" ? 1.0f
                                     : 0.5f);
    if (spaced) text->spacing(letter, line);
    // The text fill takes no alpha, so a translucent colour is applied as the opacity of the whole
    // paint.
    if (c.a != 255) text->opacity(c.a);
    return text.release();
}

// The default size of 14 has to match the one in makeText, or fitting would start from a size that
// is not drawn.
TextFit Gui::Impl::textFit(const Json& json, float width, const std::string& path) {
    return {num(json, "size", 14, path), num(json, "minSize", 0, path), width};
}

// Gives -1 for an absent optional key, the value that layers use for "no parameter". A key that is
// present must be a string naming a known parameter, even when it is optional.
int Gui::Impl::paramFor(const Json& json, const std::string& path, bool required, const char* key) {
    const auto it = json.find(key);
    if (it == json.end()) {
        if (required) fail(path, std::string("missing '") + key + "' (the id of a parameter)");
        return -1;
    }
    if (!it->is_string()) fail(path + "." + key, "must be a parameter id");
    const std::string id = it->get<std::string>();
    const int index = host.paramIndex(id);
    if (index < 0) fail(path + "." + key, "unknown parameter '" + id + "'");
    return index;
}

}  // namespace orvane::gui
