/*
 * Vets a Lottie JSON document and rewrites its image assets in place. checkedLottie scans the raw
 * bytes for nesting, parses them, checks the size, timing and geometry extent, then runs a
 * Checker. Its assets pass has to come first: it inlines images and records precompositions by id,
 * which the layers pass looks up while it counts expanded layers and descends into shapes. A
 * failed check throws Refused, which checkedLottie turns into a LottieRefusal; otherwise the
 * modified document is serialized again.
 */
#include "gui/vg/lottie_check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "gui/vg/embedded_images.h"
#include "gui/vg/picture_limits.h"
#include "gui/vg/resource_files.h"

namespace tvg::detail {

namespace {

// Keys keep their order: rlottie reads some objects in the order written.
using json = nlohmann::ordered_json;

// Precompositions nested deeper than this are refused.
constexpr int kMaxPrecompDepth = 32;
// Arrays and objects nested deeper than this are refused before parsing: the parsers and
// writers of JSON (ours and rlottie's) recurse.
constexpr int kMaxJsonDepth = 256;

// Counts open brackets in the raw bytes without recursing itself, so deep input can't exhaust the
// stack here. Brackets inside strings are ignored. The 257th level returns false; unbalanced
// brackets are left for the parser to reject.
bool nestingAllowed(const uint8_t* data, size_t size) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t c = data[i];
        if (inString) {
            // Skips the escaped character, so that \" doesn't end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

struct Refused {
    std::string reason;
};

[[noreturn]] void refuse(std::string reason) { throw Refused{std::move(reason)}; }

// Whole numbers print as plain digits, so 1e9 reads 1000000000; others take JSON's form, such as
// 2e-06. The 1e15 bound keeps the cast within the range of long long.
std::string numberText(double v) {
    if (std::fabs(v) < 1e15 && v == std::floor(v)) return std::to_string(static_cast<long long>(v));
    return json(v).dump();
}

// Flattens nested arrays into one list in order; strings, objects and other values add nothing.
void collectNumbers(const json& v, std::vector<double>& out) {
    if (v.is_number()) {
        out.push_back(v.get<double>());
    } else if (v.is_array()) {
        for (const json& e : v) collectNumbers(e, out);
    }
}

// Every value an animatable property takes: its static value, or the start and end values of
// its keyframes.
std::vector<double> propertyValues(const json& property) {
    std::vector<double> out;
    if (!property.is_object()) return out;
    const auto k = property.find("k");
    if (k == property.end()) return out;
    // An array that starts with an object is a list of keyframes. A plain vector such as [50, 50]
    // starts with a number and goes to the other branch.
    if (k->is_array() && !k->empty() && k->front().is_object()) {
        for (const json& key : *k) {
            if (!key.is_object()) continue;
            for (const char* name : {"s", "e"}) {
                const auto v = key.find(name);
                if (v != key.end()) collectNumbers(*v, out);
            }
        }
    } else {
        collectNumbers(*k, out);
    }
    return out;
}

// Reads a required field. A missing, non-numeric or infinite value is refused, so the range checks
// in checkedLottie work on finite numbers.
double number(const json& doc, const char* key, const char* what) {
    const auto v = doc.find(key);
    if (v == doc.end() || !v->is_number()) refuse(std::string("no ") + what + " (\"" + key + "\")");
    const double d = v->get<double>();
    if (!std::isfinite(d)) refuse(std::string("the ") + what + " is not a finite number");
    return d;
}

// A "ty" that isn't a string simply compares unequal, so layers with numeric types are not
// geometry.
bool isGeometry(const json& v) {
    if (!v.is_object()) return false;
    const auto type = v.find("ty");
    return type != v.end() && (*type == "rc" || *type == "el" || *type == "sr" || *type == "sh");
}

// The largest magnitude of any number in shape geometry (rectangles, ellipses, stars, paths).
double geometryExtent(const json& v, bool inGeometry = false) {
    double largest = 0;
    if (v.is_number()) return inGeometry ? std::fabs(v.get<double>()) : 0;
    if (v.is_object() || v.is_array()) {
        // The flag stays set for everything below a geometry item, so each number in it counts at
        // any depth, keyframe times included. Numbers elsewhere, such as colours, contribute 0.
        const bool geometry = inGeometry || isGeometry(v);
        for (const json& e : v) largest = std::max(largest, geometryExtent(e, geometry));
    }
    return largest;
}

class Checker {
public:
    Checker(std::string folder, double minDash) : folder_(std::move(folder)), minDash_(minDash) {}

    void assets(json& doc);
    double layers(const json& list, int depth);

private:
    void shapes(const json& items, double copies);
    void stroke(const json& item, double copies);
    void image(json& asset);

    std::string folder_;
    // The shortest dash period for a stroke drawn once; stroke() multiplies it by the copies.
    double minDash_;
    std::map<std::string, const json*> precomps_;
    // Expanded layer count by precomposition id, so one that is used many times is walked once.
    std::map<std::string, double> weights_;
    // Ids on the current recursion path; meeting one of them again means a cycle.
    std::set<std::string> weighing_;
};

void Checker::assets(json& doc) {
    const auto list = doc.find("assets");
    if (list == doc.end()) return;
    if (!list->is_array()) refuse("\"assets\" is not a list");
    for (json& asset : *list) {
        if (!asset.is_object()) continue;
        const auto id = asset.find("id");
        const auto layers = asset.find("layers");
        if (layers != asset.end()) {
            if (id != asset.end() && id->is_string()) precomps_[id->get<std::string>()] = &*layers;
        }
        // rlottie reads "p" of any asset, a precomposition's as well.
        if (asset.contains("p")) image(asset);
    }
}

// Both sources end the same way: a data: URL is decoded, any other name is read from the resource
// folder, and the bytes then pass through sanitisedImage before they replace the asset's own
// fields.
void Checker::image(json& asset) {
    const json& p = asset["p"];
    if (!p.is_string()) refuse("an image asset's \"p\" is not a string");
    const std::string& name = p.get_ref<const std::string&>();
    std::vector<uint8_t> bytes;
    if (name.rfind("data:", 0) == 0) {
        std::optional<std::vector<uint8_t>> data = dataUrlBytes(name);
        if (!data) refuse("an embedded image is not a valid data: URL");
        bytes = std::move(*data);
    } else {
        const auto u = asset.find("u");
        // The folder in "u" is a plain prefix: "images/" and "dot.png" give "images/dot.png".
        const std::string file =
            (u != asset.end() && u->is_string() ? u->get<std::string>() : "") + name;
        if (folder_.empty()) {
            // Nowhere to look: the image is left out.
            asset["u"] = "";
            asset["p"] = "";
            asset["e"] = 0;
            return;
        }
        std::optional<std::vector<uint8_t>> data = readResource(folder_, file);
        if (!data)
            refuse("image \"" + file +
                   "\" is not a readable regular file inside the resource folder (at most 64 MiB)");
        bytes = std::move(*data);
    }
    std::optional<std::vector<uint8_t>> png = sanitisedImage(bytes);
    if (!png)
        refuse("an image asset is not a PNG or JPEG of an allowed size (at most 16384 px a side)");
    // "p" now holds the whole image, so the folder prefix is emptied and "e" marks the asset as
    // embedded.
    asset["u"] = "";
    asset["p"] = dataUrl("image/png", *png);
    asset["e"] = 1;
}

// Returns how many layers the list holds once precompositions are expanded. A reference counts as
// 1 plus the weight of its target: if p0 holds one shape layer and p1 holds 8 references to p0, p1
// weighs 8 * (1 + 1) = 16.
double Checker::layers(const json& list, int depth) {
    if (!list.is_array()) refuse("\"layers\" is not a list");
    if (depth > kMaxPrecompDepth) refuse("precompositions nest too deeply");
    double count = 0;
    for (const json& layer : list) {
        if (!layer.is_object()) continue;
        count += 1;
        const auto shapesOf = layer.find("shapes");
        if (shapesOf != layer.end()) shapes(*shapesOf, 1);
        const auto ref = layer.find("refId");
        const auto type = layer.find("ty");
        // Image layers carry a refId too, so the type has to be 0 before the id is expanded. An id
        // with no recorded precomposition adds nothing beyond the layer itself.
        if (type != layer.end() && *type == 0 && ref != layer.end() && ref->is_string()) {
            const std::string id = ref->get<std::string>();
            auto weight = weights_.find(id);
            if (weight == weights_.end()) {
                const auto precomp = precomps_.find(id);
                if (precomp != precomps_.end()) {
                    if (!weighing_.insert(id).second)
                        refuse("precomposition \"" + id + "\" contains itself");
                    const double w = layers(*precomp->second, depth + 1);
                    // Leaves the path, so a second use by a sibling is not mistaken for a cycle.
                    weighing_.erase(id);
                    weight = weights_.emplace(id, w).first;
                }
            }
            if (weight != weights_.end()) count += weight->second;
        }
        // Tested after each layer, so a weight that gets stored is at most 2000 and the count
        // can't pass 2000 + 1 + 2000 before the refusal.
        if (count > kMaxLottieLayers)
            refuse("more than " + numberText(kMaxLottieLayers) +
                   " layers with precompositions expanded");
    }
    return count;
}

// Takes two passes over the list. The first multiplies `copies` by the repeaters found here; the
// second hands the product to strokes and nested groups. `copies` is passed by value, so repeaters
// inside a group don't affect the group's siblings.
void Checker::shapes(const json& items, double copies) {
    if (!items.is_array()) return;
    // A repeater copies the items above it; taken for the whole list, to be safe.
    for (const json& item : items) {
        if (!item.is_object() || item.value("ty", json()) != "rp") continue;
        const auto c = item.find("c");
        // An animated count goes by its largest keyframe value. Starting from 1 means that a
        // missing, zero or negative count never lowers the product.
        double most = 1;
        for (double v : c == item.end() ? std::vector<double>{} : propertyValues(*c)) {
            if (!std::isfinite(v) || v > kMaxLottieRepeats)
                refuse("a repeater makes " + numberText(v) + " copies (at most " +
                       numberText(kMaxLottieRepeats) + ")");
            most = std::max(most, v);
        }
        copies *= most;
        // Each repeater may be within the limit while the product is not: 100 times 100 gives
        // 10000.
        if (copies > kMaxLottieRepeats)
            refuse("nested repeaters make " + numberText(copies) + " copies (at most " +
                   numberText(kMaxLottieRepeats) + ")");
    }
    for (const json& item : items) {
        if (!item.is_object()) continue;
        const json type = item.value("ty", json());
        if (type == "st" || type == "gs") stroke(item, copies);
        const auto it = item.find("it");
        if (it != item.end()) shapes(*it, copies);
    }
}

// Judges a dash pattern by its tightest moment: the period adds up the shortest value that each
// dash ("d") and gap ("g") takes. A dash animated from 5 to 1 with a gap of 2 has a period of 3.
// Other entries of the array are ignored.
void Checker::stroke(const json& item, double copies) {
    const auto dashes = item.find("d");
    if (dashes == item.end() || !dashes->is_array()) return;
    double period = 0;
    bool dashed = false;
    for (const json& dash : *dashes) {
        if (!dash.is_object()) continue;
        const auto n = dash.find("n");
        const auto v = dash.find("v");
        if (n == dash.end() || v == dash.end() || (*n != "d" && *n != "g")) continue;
        const std::vector<double> values = propertyValues(*v);
        if (values.empty()) continue;
        double shortest = HUGE_VAL;
        for (double d : values) {
            if (!std::isfinite(d) || d < 0) refuse("a dash length is negative or not finite");
            shortest = std::min(shortest, d);
        }
        period += shortest;
        dashed = true;
    }
    const double least = minDash_ * copies;
    // `dashed` keeps a stroke with no usable dash or gap, whose period is still 0, from being
    // refused.
    if (dashed && period < least)
        refuse("a dash pattern of " + numberText(period) +
               " is too fine for the picture (at least " + numberText(least) + ")");
}

}  // namespace

std::variant<std::string, LottieRefusal> checkedLottie(const uint8_t* data, size_t size,
                                                       const std::string& resourceDir) {
    if (!data || size == 0) return LottieRefusal{"no data"};
    if (!nestingAllowed(data, size)) return LottieRefusal{"lists and objects nest too deeply"};
    // The last argument makes a syntax error yield a discarded value instead of an exception.
    json doc = json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return LottieRefusal{"not a JSON object"};
    try {
        const double w = number(doc, "w", "width"), h = number(doc, "h", "height");
        if (!pictureSizeAllowed(static_cast<uint64_t>(std::max(w, 0.0)),
                                static_cast<uint64_t>(std::max(h, 0.0))))
            refuse("the size " + numberText(w) + " x " + numberText(h) +
                   " is out of range (1 to 16384 a side)");
        const double rate = number(doc, "fr", "frame rate");
        if (!(rate > 0 && rate <= kMaxLottieFrameRate))
            refuse("the frame rate " + numberText(rate) + " is out of range (above 0, at most " +
                   numberText(kMaxLottieFrameRate) + ")");
        const double in = number(doc, "ip", "first frame"), out = number(doc, "op", "last frame");
        // An end equal to the start is refused as well, since it leaves no frames.
        if (!(out > in && out - in <= kMaxLottieFrames))
            refuse("the frames " + numberText(in) + " to " + numberText(out) +
                   " are out of range (at most " + numberText(kMaxLottieFrames) + " frames)");
        const auto layers = doc.find("layers");
        if (layers == doc.end()) refuse("no layers (\"layers\")");
        const double extent = geometryExtent(*layers) + geometryExtent(doc.value("assets", json()));
        if (!(extent <= kMaxLottieCoordinate))
            refuse("shape geometry reaches " + numberText(extent) + " (at most " +
                   numberText(kMaxLottieCoordinate) + ")");
        // A 100 x 100 picture whose geometry reaches 50 gives max(100, 100, 50) / 1000 = 0.1 as
        // the shortest period.
        Checker checker(resourceDir, std::max({w, h, extent}) * kMinLottieDashFraction);
        checker.assets(doc);
        checker.layers(*layers, 0);
    } catch (const Refused& r) {
        return LottieRefusal{r.reason};
    }
    return doc.dump();
}

}  // namespace tvg::detail
