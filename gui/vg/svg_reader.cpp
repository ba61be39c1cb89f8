/*
 * Turns checked SVG markup into a tree of paints. readSvg() runs a Reader, which parses the markup
 * with libxml2, gathers style sheets and ids over the whole tree, settles the natural size and
 * then walks the elements recursively. For an element it merges the declared properties, computes
 * the inherited style, builds the content and finally applies transform, opacity, clip and mask.
 * The viewport and font size that relative lengths refer to are shared members, set on the way
 * down and restored on the way up. Paints travel in owning pointers until a parent paint takes
 * them.
 */
#include "gui/vg/svg_reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/vg/embedded_images.h"
#include "gui/vg/paint_state.h"
#include "gui/vg/picture_limits.h"
#include "gui/vg/svg_check.h"
#include "gui/vg/svg_styles.h"
#include "gui/vg/svg_values.h"

namespace tvg::detail {

namespace {

using namespace svg;

// Sets a value for a scope and puts the old one back at its end.
class ScopedValue {
public:
    // The old value is saved before the new one is written. The Reader uses this for em_, so the
    // font size of the enclosing element is back on each return path, early ones included.
    ScopedValue(double& target, double value) : target_(target), saved_(target) { target = value; }
    ~ScopedValue() { target_ = saved_; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    double& target_;
    double saved_;
};

// The control distance of a quarter ellipse drawn as a cubic, as a fraction of the radius.
constexpr float kQuarterArc = 0.5522847f;
// The font size of the keyword "medium", which the other keywords scale.
constexpr double kMediumFont = 16;
// The font size of a document that sets none, as librsvg has it (browsers take "medium").
constexpr double kInitialFont = 12;
// References followed inside one another (use in use, a clip path's clip path).
constexpr int kMaxDepth = 64;

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// Frees a paint that was never handed to an owner.
struct PaintRelease {
    void operator()(Paint* p) const { Paint::rel(p); }
};
using PaintPtr = std::unique_ptr<Paint, PaintRelease>;

// The view points into the libxml2 tree, so it must not outlive the document.
std::string_view nameOf(const xmlNode* node) {
    return node->name ? std::string_view(reinterpret_cast<const char*>(node->name))
                      : std::string_view();
}

// Finds an attribute by its local name. libxml2 keeps a declared prefix apart from the name, which
// is why xlink:href is found as "href". A missing attribute gives nullopt, while one that is
// present but empty gives an empty string, and callers rely on the difference to choose their
// defaults.
std::optional<std::string> attribute(const xmlNode* node, const char* name) {
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        if (std::string_view(reinterpret_cast<const char*>(a->name)) != name) continue;
        // xmlNodeGetContent returns a new buffer that the caller owns, so the text is copied out
        // and the buffer released with xmlFree.
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
        std::string out = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return out;
    }
    return std::nullopt;
}

// The fragment that href (or xlink:href) names, without '#'.
std::string hrefTarget(const xmlNode* node) {
    std::optional<std::string> href = attribute(node, "href");
    if (!href) return {};
    const std::string_view h = trim(*href);
    return h.starts_with("#") ? std::string(h.substr(1)) : std::string();
}

// url(#id) -> id; "" otherwise.
std::string urlTarget(std::string_view value) {
    // For "url('#a') red" the part between the parentheses is '#a' in quotes; the quotes and then
    // the hash are dropped, which leaves "a". Text after the closing parenthesis is ignored here
    // and read by parsePaint() as the fallback.
    value = trim(value);
    if (!value.starts_with("url(")) return {};
    const size_t close = value.find(')');
    if (close == std::string_view::npos) return {};
    std::string_view inner = trim(value.substr(4, close - 4));
    if (!inner.empty() && (inner.front() == '"' || inner.front() == '\'')) {
        inner.remove_prefix(1);
        if (!inner.empty()) inner.remove_suffix(1);
    }
    return inner.starts_with("#") ? std::string(inner.substr(1)) : std::string();
}

Matrix translation(double x, double y) {
    Matrix m = identityMatrix();
    m.e13 = static_cast<float>(x), m.e23 = static_cast<float>(y);
    return m;
}

// Maps the unit square onto the box: (0, 0) goes to (x0, y0) and (1, 1) to (x1, y1). This is what
// objectBoundingBox units mean, so a coordinate of 0.5 lands in the middle. A box without extent
// would give a matrix that cannot be inverted, so callers test for an empty box first.
Matrix boxMatrix(const Box& b) {
    return Matrix{b.x1 - b.x0, 0, b.x0, 0, b.y1 - b.y0, b.y0, 0, 0, 1};
}

// A paint server or colour of fill and stroke.
struct PaintSpec {
    // Current stands for currentColor and stays unresolved until paintShape(), so a child that
    // inherits the keyword uses its own colour and not that of the ancestor that declared it.
    enum class Kind : uint8_t { None, Colour, Current, Url };
    Kind kind = Kind::None;
    Colour colour;
    std::string id;
    // A url's fallback when the reference is not a gradient.
    Kind fallbackKind = Kind::None;
    Colour fallback;
};

// Returns nullopt for a value it cannot read, which makes computed() keep the inherited paint.
// "none" is a valid answer and comes back as a spec of kind None, so it does replace an inherited
// paint.
std::optional<PaintSpec> parsePaint(std::string_view value) {
    value = trim(value);
    PaintSpec p;
    if (value == "none") return p;
    if (value == "currentColor") {
        p.kind = PaintSpec::Kind::Current;
        return p;
    }
    if (value.starts_with("url(")) {
        p.kind = PaintSpec::Kind::Url;
        p.id = urlTarget(value);
        // What follows the reference is its fallback, as in "url(#a) red". With no readable
        // fallback the kind stays None, and a reference that yields no gradient then paints
        // nothing.
        const std::string_view rest = trim(value.substr(value.find(')') + 1));
        if (rest == "currentColor") {
            p.fallbackKind = PaintSpec::Kind::Current;
        } else if (const std::optional<Colour> c = parseColour(rest)) {
            p.fallbackKind = PaintSpec::Kind::Colour;
            p.fallback = *c;
        }
        return p;
    }
    if (const std::optional<Colour> c = parseColour(value)) {
        p.kind = PaintSpec::Kind::Colour;
        p.colour = *c;
        return p;
    }
    return std::nullopt;
}

// The inherited properties, as computed for an element.
struct Style {
    // The defaults here are the initial values that the root element starts from: black fill, no
    // stroke, a stroke width of 1. Only inherited properties belong in this struct. Opacity,
    // transform, display, clip-path and mask affect one element and are read from its Properties
    // instead. Stroke lengths keep their units, because percentages and em are resolved against
    // the shape being painted.
    PaintSpec fill{PaintSpec::Kind::Colour, Colour{0, 0, 0, 1}, {}, {}, {}};
    PaintSpec stroke;
    double fillOpacity = 1, strokeOpacity = 1;
    Length strokeWidth{1, Unit::None};
    FillRule fillRule = FillRule::NonZero;
    FillRule clipRule = FillRule::NonZero;
    StrokeCap cap = StrokeCap::Butt;
    StrokeJoin join = StrokeJoin::Miter;
    double miterLimit = 4;
    std::vector<Length> dashes;
    Length dashOffset;
    Colour colour{0, 0, 0, 1};
    bool visible = true;
    double fontSize = kInitialFont;  // pixels: what em and ex lengths are counted in
};

// An element's declared properties: attributes, then CSS rules, then its style attribute.
using Properties = std::map<std::string, std::string>;

// Accepts a number or a percentage and clamps it to 0..1: "50%" gives 0.5 and "1.7" gives 1.
// Gradient stop offsets are read with it too, as they follow the same form and range.
double opacityValue(std::string_view v, double fallback) {
    const std::optional<Length> l = parseLength(v);
    if (!l) return fallback;
    const double o = l->unit == Unit::Percent ? l->value / 100 : l->value;
    return std::clamp(o, 0.0, 1.0);
}

// font-size against the parent's: lengths, percentages and em of it, and the CSS keywords.
double fontSizeValue(std::string_view v, double parent) {
    v = trim(v);
    static constexpr std::pair<std::string_view, double> kKeywords[] = {
        {"xx-small", 3.0 / 5}, {"x-small", 3.0 / 4}, {"small", 8.0 / 9}, {"medium", 1},
        {"large", 6.0 / 5},    {"x-large", 3.0 / 2}, {"xx-large", 2},
    };
    // The named sizes ignore the parent: "large" is 16 * 6 / 5 = 19.2 pixels anywhere in the tree.
    // "larger" and "smaller" below are relative, so 10 becomes 12 with "larger".
    for (const auto& [name, factor] : kKeywords)
        if (v == name) return kMediumFont * factor;
    if (v == "larger") return parent * 1.2;
    if (v == "smaller") return parent / 1.2;
    const std::optional<Length> l = parseLength(v);
    if (!l || l->value < 0) return parent;
    // The parent's size serves both as the reference for percentages and as the em, so under a
    // parent of 12 pixels "150%" and "1.5em" both give 18. Negative or unreadable sizes have
    // already fallen back to the parent's.
    return toPixels(*l, parent, parent);
}

// preserveAspectRatio: the transform that fits the box (vx, vy, vw, vh) into (0, 0, w, h).
Matrix fitBox(std::string_view par, double vx, double vy, double vw, double vh, double w, double h,
              bool* slice = nullptr) {
    // vw and vh are divisors and must be above zero; parseViewBox() and image() see to that before
    // calling. Fitting 0 0 100 50 into 200 x 200 gives sx = 2 and sy = 4. The default takes the
    // smaller, 2, and centres the 100 units left over vertically, so ty is 50. With "slice" the
    // larger, 4, covers the box and tx is -100.
    par = trim(par);
    if (par.starts_with("defer")) par = trim(par.substr(5));
    double sx = w / vw, sy = h / vh;
    // Set before the early return for "none", so a caller that passes slice gets a defined value
    // on both paths.
    if (slice) *slice = false;
    if (par.starts_with("none")) {
        return Matrix{static_cast<float>(sx),
                      0,
                      static_cast<float>(-vx * sx),
                      0,
                      static_cast<float>(sy),
                      static_cast<float>(-vy * sy),
                      0,
                      0,
                      1};
    }
    const bool isSlice = par.find("slice") != std::string_view::npos;
    if (slice) *slice = isSlice;
    const double s = isSlice ? std::max(sx, sy) : std::min(sx, sy);
    double ax = 0.5, ay = 0.5;
    // An alignment such as "xMinYMax" has its two words at fixed places: characters 1 to 3 for x
    // and 5 to 7 for y. They become the share of the spare room put before the content: 0 for Min,
    // 1 for Max and 0.5 for Mid or for anything else.
    if (par.size() >= 8) {
        const std::string_view x = par.substr(1, 3), y = par.substr(5, 3);
        ax = x == "Min" ? 0 : x == "Max" ? 1 : 0.5;
        ay = y == "Min" ? 0 : y == "Max" ? 1 : 0.5;
    }
    // The first term places the scaled content in the room that is left, which is negative when
    // slicing. The second moves the view box's own origin to zero.
    const double tx = ax * (w - vw * s) - vx * s, ty = ay * (h - vh * s) - vy * s;
    return Matrix{static_cast<float>(s),
                  0,
                  static_cast<float>(tx),
                  0,
                  static_cast<float>(s),
                  static_cast<float>(ty),
                  0,
                  0,
                  1};
}

// Needs exactly four numbers with a positive width and height, since fitBox() divides by them. The
// comparisons are negated so that NaN is refused as well.
std::optional<std::array<double, 4>> parseViewBox(std::string_view text) {
    const std::vector<double> v = parseNumberList(text);
    if (v.size() != 4 || !(v[2] > 0) || !(v[3] > 0)) return std::nullopt;
    return std::array<double, 4>{v[0], v[1], v[2], v[3]};
}

// The geometry of a shape's path in its own coordinates.
Box pathBox(const Path& path) { return path.bounds(identityMatrix()); }

// Bounds of what a paint draws (geometry only), in the coordinates of its parent.
Box geometryBox(const Paint& p, const Matrix& parent) {
    // Walks the paint tree and carries the product of the transforms down to the leaves. Strokes
    // do not widen the result, and clips and masks do not narrow it. A scene with nothing in it
    // returns an untouched Box, which callers test with empty().
    const PaintState& st = PaintAccess::state(p);
    const Matrix m = multiply(parent, st.transform);
    Box b;
    switch (st.type()) {
        case PaintType::Shape:
            return static_cast<const ShapeState&>(st).path.bounds(m);
        case PaintType::Scene:
            for (const Paint* child : static_cast<const SceneState&>(st).children)
                b.add(geometryBox(*child, m));
            return b;
        case PaintType::Picture: {
            float w = 0, h = 0;
            static_cast<const PictureState&>(st).drawnSize(w, h);
            // All four corners are transformed, because under a rotation or skew two opposite
            // corners would not enclose the picture.
            for (Point q : {Point{0, 0}, Point{w, 0}, Point{0, h}, Point{w, h}}) {
                const Point t = apply(m, q);
                b.add(t.x, t.y);
            }
            return b;
        }
        default:
            return b;
    }
}

// Reads one document. read() must succeed before takeRoot(), width and height mean anything. The
// methods that build paints return nullptr for something that draws nothing as well as for a
// failed allocation, and their callers skip it or pass it on.
class Reader {
public:
    bool read(std::string_view markup);
    PaintPtr takeRoot() { return std::move(root_); }
    double width = 0, height = 0;

private:
    void collect(xmlNode* node);
    Properties properties(const xmlNode* node) const;
    Style computed(const Properties& p, const Style& parent) const;

    // An element and what it holds; nullptr when it draws nothing.
    PaintPtr element(const xmlNode* node, const Style& parent, int depth);
    PaintPtr children(const xmlNode* node, const Style& style, int depth);
    PaintPtr shape(const xmlNode* node, std::string_view name, const Style& style);
    PaintPtr useElement(const xmlNode* node, const Style& style, int depth);
    PaintPtr viewport(const xmlNode* content, const xmlNode* sizeFrom, const Style& style,
                      int depth, bool symbol);
    PaintPtr image(const xmlNode* node);
    bool geometry(const xmlNode* node, std::string_view name, Path& path) const;
    void paintShape(Shape* s, const Style& style, const Box& box) const;
    Fill* gradient(const std::string& id, const Box& box, double opacity) const;
    // Wraps `content` with the element's clip path and mask; false when they hide it all.
    PaintPtr clipAndMask(PaintPtr content, const Properties& p, int depth);
    PaintPtr clipPath(const xmlNode* clip, const Box& box, int depth);
    PaintPtr maskPaint(const xmlNode* mask, const Box& box, int depth, MaskMethod& method);

    // A missing or unreadable value gives the fallback as it stands, with no unit applied, so
    // callers can pass -1 to learn that a length was not given. A percentage is taken of the
    // reference: "50%" against a width of 200 is 100. em and ex use the font size of the element
    // being read.
    double length(const std::optional<std::string>& v, double reference, double fallback) const {
        if (!v) return fallback;
        const std::optional<Length> l = parseLength(*v);
        return l ? toPixels(*l, reference, em_) : fallback;
    }
    // The reference for percentages that belong to neither axis, such as a circle's radius or a
    // stroke width. For a 100 x 100 viewport it is 100; for 300 x 400 it is about 353.6.
    double diagonal() const { return std::sqrt((vw_ * vw_ + vh_ * vh_) / 2); }
    const xmlNode* byId(const std::string& id) const {
        const auto found = ids_.find(id);
        return found == ids_.end() ? nullptr : found->second;
    }

    // Owns the libxml2 tree. The nodes in ids_ and the name views taken during reading point into
    // it, so it stays alive for as long as the Reader does. The finished paints are built from
    // copied or converted values.
    DocPtr doc_;
    PaintPtr root_;
    StyleSheet css_;
    // Borrowed nodes of doc_, filled by collect(). When an id occurs twice, the first element in
    // document order keeps it.
    std::unordered_map<std::string, const xmlNode*> ids_;
    // viewport() changes these while it reads the children and puts them back afterwards. Inside a
    // viewBox they are in the units of that box, not in the pixels it is drawn at.
    double vw_ = 100, vh_ = 100;  // the viewport that percentages refer to
    double em_ = kInitialFont;    // the font size of the element being read
    // Counts the elements visited by element() over the whole read and is not reset. Since an
    // element reached through several uses counts once for each visit, this bounds the expansion
    // of references and not just the size of the document.
    size_t built_ = 0;
};

// Goes through the whole tree before anything is drawn, so a reference may name an element that
// comes later and a style sheet may follow the shapes it applies to. Siblings are handled by the
// loop and children by recursion, so stack use grows with nesting and not with the number of
// elements.
void Reader::collect(xmlNode* node) {
    for (xmlNode* n = node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (nameOf(n) == "style") {
            xmlChar* text = xmlNodeGetContent(n);
            if (text) css_.add(reinterpret_cast<const char*>(text));
            xmlFree(text);
        }
        if (const std::optional<std::string> id = attribute(n, "id")) ids_.emplace(*id, n);
        collect(n->children);
    }
}

// Puts every attribute of the element into the map, geometry such as x or d included, and lets
// later sources overwrite earlier ones. For fill='red' with style='fill:blue' the result is blue.
// The style attribute is held back in its own string for that reason, and its declarations are
// written last.
Properties Reader::properties(const xmlNode* node) const {
    Properties p;
    std::string_view id, classes;
    std::string style;
    std::string idValue, classValue;
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
        std::string v = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        const std::string name(reinterpret_cast<const char*>(a->name));
        if (name == "style") {
            style = std::move(v);
        } else {
            if (name == "id") idValue = v;
            if (name == "class") classValue = v;
            p[name] = std::move(v);
        }
    }
    if (!css_.empty()) {
        Subject self{nameOf(node), idValue, classValue, nullptr};
        // The ancestors, nearest first, each pointing at its own parent.
        std::vector<Subject> ancestors;
        std::vector<std::string> names;  // their ids and classes
        // Building the chain costs a walk to the root for each element, so it is done only when
        // some selector looks at ancestors.
        if (css_.readsAncestors()) {
            std::vector<const xmlNode*> up;
            for (const xmlNode* a = node->parent; a && a->type == XML_ELEMENT_NODE; a = a->parent)
                up.push_back(a);
            // Two strings are reserved per ancestor so that names does not reallocate while the
            // Subjects built from its entries are in use. The ancestors vector likewise gets its
            // full size before the loop, since each entry takes the address of the next one, which
            // is filled in a round later.
            names.reserve(up.size() * 2);
            ancestors.resize(up.size());
            for (size_t i = 0; i < up.size(); ++i) {
                names.push_back(attribute(up[i], "id").value_or(""));
                names.push_back(attribute(up[i], "class").value_or(""));
                // Ancestor i has its id at 2 * i and its class at 2 * i + 1. The outermost one
                // ends the chain with nullptr.
                ancestors[i] = Subject{nameOf(up[i]), names[2 * i], names[2 * i + 1],
                                       i + 1 < up.size() ? &ancestors[i + 1] : nullptr};
            }
            if (!ancestors.empty()) self.parent = &ancestors.front();
        }
        css_.match(self, p);
    }
    for (auto& [name, value] : parseDeclarations(style)) p[name] = value;
    return p;
}

// Inheritance is the copy of the parent's style: a property that is not declared simply keeps the
// copied value. "inherit" is treated as not declared, which comes to the same thing because each
// member of Style is an inherited property. For colours, paints and most lengths, a value that
// cannot be parsed also leaves the inherited one in place.
Style Reader::computed(const Properties& p, const Style& parent) const {
    Style s = parent;
    const auto get = [&](const char* name) -> const std::string* {
        const auto found = p.find(name);
        if (found == p.end() || trim(found->second) == "inherit") return nullptr;
        return &found->second;
    };
    if (const std::string* v = get("color"))
        if (const std::optional<Colour> c = parseColour(*v)) s.colour = *c;
    if (const std::string* v = get("fill"))
        if (const std::optional<PaintSpec> f = parsePaint(*v)) s.fill = *f;
    if (const std::string* v = get("stroke"))
        if (const std::optional<PaintSpec> f = parsePaint(*v)) s.stroke = *f;
    if (const std::string* v = get("fill-opacity")) s.fillOpacity = opacityValue(*v, 1);
    if (const std::string* v = get("stroke-opacity")) s.strokeOpacity = opacityValue(*v, 1);
    if (const std::string* v = get("stroke-width"))
        if (const std::optional<Length> l = parseLength(*v); l && l->value >= 0) s.strokeWidth = *l;
    if (const std::string* v = get("fill-rule"))
        s.fillRule = trim(*v) == "evenodd" ? FillRule::EvenOdd : FillRule::NonZero;
    if (const std::string* v = get("clip-rule"))
        s.clipRule = trim(*v) == "evenodd" ? FillRule::EvenOdd : FillRule::NonZero;
    if (const std::string* v = get("stroke-linecap")) {
        const std::string_view c = trim(*v);
        s.cap = c == "round"    ? StrokeCap::Round
                : c == "square" ? StrokeCap::Square
                                : StrokeCap::Butt;
    }
    if (const std::string* v = get("stroke-linejoin")) {
        const std::string_view j = trim(*v);
        s.join = j == "round"   ? StrokeJoin::Round
                 : j == "bevel" ? StrokeJoin::Bevel
                                : StrokeJoin::Miter;
    }
    // Limits below 1 are ignored, since a miter cannot be shorter than the stroke is wide.
    if (const std::string* v = get("stroke-miterlimit")) {
        const std::optional<Length> l = parseLength(*v);
        if (l && l->value >= 1) s.miterLimit = l->value;
    }
    // "none" has to clear the list explicitly, or the dashes copied from the parent would remain.
    if (const std::string* v = get("stroke-dasharray"))
        s.dashes = trim(*v) == "none" ? std::vector<Length>{} : parseLengthList(*v);
    if (const std::string* v = get("stroke-dashoffset"))
        if (const std::optional<Length> l = parseLength(*v)) s.dashOffset = *l;
    if (const std::string* v = get("visibility")) s.visible = trim(*v) == "visible";
    // Measured against the parent's size and not s.fontSize, so em in font-size means the parent's
    // em, while in the other properties it means the element's own.
    if (const std::string* v = get("font-size")) s.fontSize = fontSizeValue(*v, parent.fontSize);
    return s;
}

bool Reader::read(std::string_view markup) {
    // Several pictures may be read on different threads, and call_once makes them share a single
    // initialisation of libxml2.
    static std::once_flag parserReady;
    std::call_once(parserReady, [] { xmlInitParser(); });
    // XML_PARSE_NONET keeps the parser off the network, and the other two options stop it from
    // printing to stderr. Recovery is not requested, so markup that is not well formed gives no
    // document and read() fails. The length is passed as an int, which the markup's size has to
    // fit.
    doc_.reset(xmlReadMemory(markup.data(), static_cast<int>(markup.size()), nullptr, nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc_) return false;
    const xmlNode* svgRoot = xmlDocGetRootElement(doc_.get());
    if (!svgRoot || nameOf(svgRoot) != "svg") return false;
    // Must come before the first call of properties(), which matches against css_, and before
    // anything looks up an id.
    collect(xmlDocGetRootElement(doc_.get()));

    // The natural size: both sides when absolute; one side with the viewBox's aspect for the
    // other; else the viewBox; else none.
    const std::optional<std::array<double, 4>> box =
        parseViewBox(attribute(svgRoot, "viewBox").value_or(""));
    // Returns -1 for a side that is missing, unreadable or relative. Percentages, em and ex have
    // nothing to refer to outside the document, so they count as not given.
    const auto absolute = [&](const char* name) -> double {
        const std::optional<std::string> v = attribute(svgRoot, name);
        if (!v) return -1;
        const std::optional<Length> l = parseLength(*v);
        if (!l || l->unit == Unit::Percent || l->unit == Unit::Em || l->unit == Unit::Ex) return -1;
        return toPixels(*l, 0, kInitialFont);
    };
    const double pw = absolute("width"), ph = absolute("height");
    // With width='200' and viewBox='0 0 100 50' alone, the height becomes 200 * 50 / 100 = 100.
    // With neither sides nor a viewBox, both members stay 0, which SvgDocument reports as having
    // no size of its own.
    if (pw >= 0 && ph >= 0) {
        width = pw, height = ph;
    } else if (pw >= 0 && box) {
        width = pw, height = pw * (*box)[3] / (*box)[2];
    } else if (ph >= 0 && box) {
        width = ph * (*box)[2] / (*box)[3], height = ph;
    } else if (box) {
        width = (*box)[2], height = (*box)[3];
    }
    // The condition is written as a negated conjunction so that a NaN from the arithmetic above
    // fails it too, along with negative and oversized sides.
    if (!(width >= 0 && height >= 0 && width <= kMaxPictureSide && height <= kMaxPictureSide))
        return false;
    // A document without a size still needs something for percentages to refer to, and 100 is used
    // unless a viewBox replaces it below.
    vw_ = width > 0 ? width : 100;
    vh_ = height > 0 ? height : 100;

    const Properties p = properties(svgRoot);
    const Style style = computed(p, Style{});
    em_ = style.fontSize;
    Scene* scene = Scene::gen();
    if (!scene) return false;
    // From here on root_ owns the scene, so the raw pointer is only borrowed and an early return
    // would still release it.
    root_.reset(scene);
    if (box) {
        // Has to happen before the children are read: inside a viewBox percentages refer to its
        // units. When a side has no natural size, the box's own side is used as the target; if
        // both are missing the scale is 1 and just the box's origin is moved to zero.
        vw_ = (*box)[2], vh_ = (*box)[3];
        scene->transform(fitBox(attribute(svgRoot, "preserveAspectRatio").value_or(""), (*box)[0],
                                (*box)[1], (*box)[2], (*box)[3], width > 0 ? width : (*box)[2],
                                height > 0 ? height : (*box)[3]));
    }
    // The content is a scene of its own inside the root scene, so the opacity, clip and mask of
    // the svg element act in viewBox units, beneath the transform set above.
    if (PaintPtr content = children(svgRoot, style, 0)) {
        if (const auto o = p.find("opacity"); o != p.end())
            content->opacity(static_cast<uint8_t>(std::lround(opacityValue(o->second, 1) * 255)));
        content = clipAndMask(std::move(content), p, 0);
        // When the clip or mask hides everything, the root scene stays empty. The document still
        // counts as read and keeps its size.
        if (content) scene->add(content.release());
    }
    return true;
}

// The scene is returned even if no child drew anything, so nullptr here means that the scene could
// not be created. The given style is the one the children inherit from.
PaintPtr Reader::children(const xmlNode* node, const Style& style, int depth) {
    Scene* scene = Scene::gen();
    if (!scene) return nullptr;
    PaintPtr out(scene);
    for (const xmlNode* c = node->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        // release() hands the child over to the scene, which owns it from then on.
        if (PaintPtr child = element(c, style, depth)) scene->add(child.release());
        // A switch shows one alternative: the loop ends after the first child that produced a
        // paint, and children that draw nothing are passed over.
        if (nameOf(node) == "switch" && !scene->paints().empty()) break;
    }
    return out;
}

// The steps run in a fixed order. The style is computed first, since font size affects lengths;
// then the content is built, and transform and opacity are set on it. clipAndMask() comes last
// because it reads the transform back from the paint. Returning nullptr early for display 'none'
// also skips the whole subtree.
PaintPtr Reader::element(const xmlNode* node, const Style& parent, int depth) {
    // Two limits hold here: the depth guards the stack against long chains of references, and the
    // count stops uses that multiply at each level, which a depth limit alone would let through.
    // Past either limit the element is left out and its siblings are still tried.
    if (depth > kMaxDepth || ++built_ > static_cast<size_t>(kMaxSvgElements) * 4) return nullptr;
    const std::string_view name = nameOf(node);
    // Definitions draw only where something refers to them; text and the rest are left out.
    static constexpr std::string_view kDrawn[] = {
        "g",      "svg",     "a",    "switch",   "use",     "path", "rect",
        "circle", "ellipse", "line", "polyline", "polygon", "image"};
    if (std::find(std::begin(kDrawn), std::end(kDrawn), name) == std::end(kDrawn)) return nullptr;
    const Properties p = properties(node);
    if (const auto d = p.find("display"); d != p.end() && trim(d->second) == "none") return nullptr;
    const Style style = computed(p, parent);
    // Held until the function returns, so the lengths in the content and in the clip and mask are
    // read with this element's font size.
    const ScopedValue em(em_, style.fontSize);

    PaintPtr content;
    if (name == "g" || name == "a" || name == "switch") {
        content = children(node, style, depth + 1);
    } else if (name == "svg") {
        content = viewport(node, node, style, depth + 1, false);
    } else if (name == "use") {
        content = useElement(node, style, depth + 1);
    } else if (name == "image") {
        // Visibility is tested for images here and for shapes in shape(). Groups are not skipped,
        // because a child may set itself visible again inside a hidden group.
        if (!style.visible) return nullptr;
        content = image(node);
    } else {
        content = shape(node, name, style);
    }
    if (!content) return nullptr;
    // viewport() and useElement() have already placed a transform on the paint they return, and
    // setting one here would replace it. useElement() reads the use's own transform itself.
    if (name != "svg" && name != "use") {
        if (const auto t = p.find("transform"); t != p.end()) {
            const std::optional<Matrix> m = parseTransform(t->second);
            // An unreadable transform is ignored and the element draws untransformed. One that
            // flattens the plane, such as scale(0), hides the element.
            if (m && !isDegenerate(*m)) content->transform(*m);
            if (m && isDegenerate(*m)) return nullptr;
        }
    }
    if (const auto o = p.find("opacity"); o != p.end()) {
        const double opacity = opacityValue(o->second, 1);
        if (opacity <= 0) return nullptr;
        // The opacity is set on the content as a whole, unlike fill-opacity and stroke-opacity,
        // which go into the colours. 0.5 becomes lround(127.5) = 128.
        content->opacity(static_cast<uint8_t>(std::lround(opacity * 255)));
    }
    return clipAndMask(std::move(content), p, depth);
}

// Appends the outline of a basic shape or path to an empty path, in the element's own coordinates.
// It returns false when there is nothing to draw, as with a rect without width. Both shape() and
// clipPath() use it, so a shape clips with the same outline that it draws.
bool Reader::geometry(const xmlNode* node, std::string_view name, Path& path) const {
    const auto num = [&](const char* a, double reference) {
        return length(attribute(node, a), reference, 0);
    };
    if (name == "path") {
        const std::optional<std::string> d = attribute(node, "d");
        if (d) parsePathData(*d, path);
    } else if (name == "rect") {
        const double w = num("width", vw_), h = num("height", vh_);
        if (!(w > 0 && h > 0)) return false;
        const std::optional<std::string> rxs = attribute(node, "rx"), rys = attribute(node, "ry");
        // -1 marks a radius that was not given, which then takes the value of the other one; with
        // neither, the corners are square. Each radius is then held to half its side. A 12 x 40
        // rect with rx='10' gets ry = 10 as well, and rx is cut to 6.
        double rx = length(rxs, vw_, -1), ry = length(rys, vh_, -1);
        if (rx < 0 && ry < 0)
            rx = ry = 0;
        else if (rx < 0)
            rx = ry;
        else if (ry < 0)
            ry = rx;
        path.appendRect(static_cast<float>(num("x", vw_)), static_cast<float>(num("y", vh_)),
                        static_cast<float>(w), static_cast<float>(h),
                        static_cast<float>(std::min(rx, w / 2)),
                        static_cast<float>(std::min(ry, h / 2)));
    } else if (name == "circle" || name == "ellipse") {
        const double cx = num("cx", vw_), cy = num("cy", vh_);
        double rx, ry;
        if (name == "circle") {
            rx = ry = num("r", diagonal());
        } else {
            rx = length(attribute(node, "rx"), vw_, -1);
            ry = length(attribute(node, "ry"), vh_, -1);
            // A single given radius serves for both axes. If neither is given both stay at -1, and
            // the test below refuses the shape.
            if (rx < 0) rx = ry;
            if (ry < 0) ry = rx;
        }
        if (!(rx > 0 && ry > 0)) return false;
        // From the rightmost point through the bottom: where dashes start and run.
        const float x = static_cast<float>(cx), y = static_cast<float>(cy);
        const float a = static_cast<float>(rx), b = static_cast<float>(ry);
        // A radius of 10 puts the control points about 5.52 away from the axis points, which makes
        // four cubics follow the ellipse closely.
        const float ka = a * kQuarterArc, kb = b * kQuarterArc;
        path.moveTo(x + a, y);
        path.cubicTo(x + a, y + kb, x + ka, y + b, x, y + b);
        path.cubicTo(x - ka, y + b, x - a, y + kb, x - a, y);
        path.cubicTo(x - a, y - kb, x - ka, y - b, x, y - b);
        path.cubicTo(x + ka, y - b, x + a, y - kb, x + a, y);
        path.close();
    } else if (name == "line") {
        path.moveTo(static_cast<float>(num("x1", vw_)), static_cast<float>(num("y1", vh_)));
        path.lineTo(static_cast<float>(num("x2", vw_)), static_cast<float>(num("y2", vh_)));
    } else if (name == "polyline" || name == "polygon") {
        const std::vector<double> v = parseNumberList(attribute(node, "points").value_or(""));
        // Four numbers, or two points, are the least that make a line. A coordinate left over at
        // the end is dropped by the loop condition: in "0,0 5,5 7" the 7 is ignored.
        if (v.size() < 4) return false;
        path.moveTo(static_cast<float>(v[0]), static_cast<float>(v[1]));
        for (size_t i = 2; i + 1 < v.size(); i += 2)
            path.lineTo(static_cast<float>(v[i]), static_cast<float>(v[i + 1]));
        if (name == "polygon") path.close();
    }
    return !path.empty();
}

PaintPtr Reader::shape(const xmlNode* node, std::string_view name, const Style& style) {
    Path path;
    if (!geometry(node, name, path) || !style.visible) return nullptr;
    Shape* s = Shape::gen();
    if (!s) return nullptr;
    PaintPtr out(s);
    PaintAccess::as<ShapeState>(*s).path = std::move(path);
    // The box is taken from the path inside the shape, as the local path has been moved from. It
    // is the plain geometry without transform or stroke, which is what gradients in
    // objectBoundingBox units refer to.
    paintShape(s, style, pathBox(PaintAccess::as<ShapeState>(*s).path));
    return out;
}

// Sets fill and stroke on a shape that already has its path. The local apply() serves both: it
// tries a gradient first, then the fallback of the reference, and resolves currentColor last, so
// that a fallback of currentColor works as well.
void Reader::paintShape(Shape* s, const Style& style, const Box& box) const {
    const auto apply = [&](const PaintSpec& spec, double opacity, bool stroke) {
        PaintSpec::Kind kind = spec.kind;
        Colour colour = spec.colour;
        if (kind == PaintSpec::Kind::Url) {
            // A gradient that was created goes straight to the shape. The opacity has been worked
            // into its stops by then, so nothing more is applied to it.
            if (Fill* g = gradient(spec.id, box, opacity)) {
                stroke ? s->strokeFill(g) : s->fill(g);
                return;
            }
            kind = spec.fallbackKind;
            colour = spec.fallback;
        }
        if (kind == PaintSpec::Kind::Current) colour = style.colour, kind = PaintSpec::Kind::Colour;
        if (kind != PaintSpec::Kind::Colour) return;
        // The colour's own alpha and the property multiply: 0.5 with an opacity of 0.5 gives 0.25,
        // stored as lround(63.75) = 64.
        const uint8_t a =
            static_cast<uint8_t>(std::lround(std::clamp(colour.alpha * opacity, 0.0, 1.0) * 255));
        stroke ? s->strokeFill(colour.r, colour.g, colour.b, a)
               : s->fill(colour.r, colour.g, colour.b, a);
    };
    apply(style.fill, style.fillOpacity, false);
    s->fill(style.fillRule);
    const double width = toPixels(style.strokeWidth, diagonal(), style.fontSize);
    // Without a stroke paint or with a width of zero the shape keeps no stroke at all, so the
    // remaining stroke settings are not made.
    if (style.stroke.kind == PaintSpec::Kind::None || !(width > 0)) return;
    s->strokeWidth(static_cast<float>(width));
    apply(style.stroke, style.strokeOpacity, true);
    s->strokeCap(style.cap);
    s->strokeJoin(style.join);
    s->strokeMiterlimit(static_cast<float>(style.miterLimit));
    if (!style.dashes.empty()) {
        std::vector<float> dashes;
        // One negative length makes the whole list invalid, and a list that adds up to zero has no
        // pattern to repeat. In both cases the stroke stays solid.
        double total = 0;
        bool valid = true;
        for (const Length& l : style.dashes) {
            const double v = toPixels(l, diagonal(), style.fontSize);
            if (v < 0) valid = false;
            total += v;
            dashes.push_back(static_cast<float>(v));
        }
        if (dashes.size() % 2 == 1) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
        if (valid && total > 0)
            s->strokeDash(
                dashes.data(), static_cast<uint32_t>(dashes.size()),
                static_cast<float>(toPixels(style.dashOffset, diagonal(), style.fontSize)));
    }
}

// Builds the fill that a url reference names, which the caller then owns. It returns nullptr if
// the id is unknown or no gradient, if no stops are found, or if box units meet a box without
// area. paintShape() then takes the reference's fallback colour.
Fill* Reader::gradient(const std::string& id, const Box& box, double opacity) const {
    const xmlNode* node = byId(id);
    if (!node || (nameOf(node) != "linearGradient" && nameOf(node) != "radialGradient"))
        return nullptr;
    const bool linear = nameOf(node) == "linearGradient";
    // Attributes and stops come from the first gradient of the href chain that has them.
    Properties attrs;
    const xmlNode* stopsFrom = nullptr;
    int hops = 0;
    // The hop limit ends chains that lead back into themselves. An element that is not a gradient
    // ends the chain as well, and what was gathered up to there is used.
    for (const xmlNode* g = node; g && hops < kMaxDepth; g = byId(hrefTarget(g)), ++hops) {
        if (nameOf(g) != "linearGradient" && nameOf(g) != "radialGradient") break;
        for (const xmlAttr* a = g->properties; a; a = a->next) {
            const std::string name(reinterpret_cast<const char*>(a->name));
            // The walk goes from the referring gradient outwards, so the first value met is the
            // closest one and later ones must not replace it.
            if (attrs.count(name)) continue;
            // Geometry attributes of the other kind do not carry over.
            if (nameOf(g) != nameOf(node) &&
                (name == "x1" || name == "y1" || name == "x2" || name == "y2" || name == "cx" ||
                 name == "cy" || name == "r" || name == "fx" || name == "fy" || name == "fr"))
                continue;
            attrs[name] = attribute(g, name.c_str()).value_or("");
        }
        // Stops are not merged along the chain: the nearest gradient with at least one stop
        // supplies them all.
        if (!stopsFrom) {
            for (const xmlNode* c = g->children; c; c = c->next)
                if (c->type == XML_ELEMENT_NODE && nameOf(c) == "stop") {
                    stopsFrom = g;
                    break;
                }
        }
    }
    std::vector<Fill::ColorStop> stops;
    if (stopsFrom) {
        float last = 0;
        for (const xmlNode* c = stopsFrom->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE || nameOf(c) != "stop") continue;
            const Properties sp = properties(c);
            double offset = 0;
            if (const auto o = sp.find("offset"); o != sp.end())
                offset = opacityValue(o->second, 0);
            Colour colour{0, 0, 0, 1};
            if (const auto sc = sp.find("stop-color"); sc != sp.end()) {
                if (trim(sc->second) == "currentColor") {
                    Style st = computed(properties(stopsFrom), Style{});
                    colour = st.colour;
                } else if (const std::optional<Colour> cc = parseColour(sc->second)) {
                    colour = *cc;
                }
            }
            // Three factors meet here: the alpha of the stop colour, the fill or stroke opacity
            // passed in, and the stop-opacity below.
            double alpha = colour.alpha * opacity;
            if (const auto so = sp.find("stop-opacity"); so != sp.end())
                alpha *= opacityValue(so->second, 1);
            // Offsets may not run backwards, so a stop is raised to the largest offset before it.
            // Offsets 0.6 and 0.4 become 0.6 and 0.6, which draws a hard edge there.
            last = std::max(last, static_cast<float>(offset));
            stops.push_back({last, colour.r, colour.g, colour.b,
                             static_cast<uint8_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255))});
        }
    }
    if (stops.empty()) return nullptr;
    const auto get = [&](const char* name) -> std::optional<std::string> {
        const auto found = attrs.find(name);
        if (found == attrs.end()) return std::nullopt;
        return found->second;
    };
    const bool userSpace = get("gradientUnits").value_or("") == "userSpaceOnUse";
    Matrix m = identityMatrix();
    // In box units, the default, the gradient is laid out in the unit square and this matrix
    // stretches it over the shape. A horizontal or vertical line has a box without area, so it
    // gets no such gradient.
    if (!userSpace) {
        if (box.empty() || box.x1 - box.x0 <= 0 || box.y1 - box.y0 <= 0) return nullptr;
        m = boxMatrix(box);
    }
    if (const std::optional<std::string> t = get("gradientTransform"))
        if (const std::optional<Matrix> gt = parseTransform(*t)) m = multiply(m, *gt);
    // Units: fractions (or percentages) of the box, else lengths of the viewport.
    const auto coord = [&](const char* name, double fallbackFraction, double reference) {
        // The defaults are fractions in both systems: x2 = 1 means the right edge of the box, or
        // the full viewport width in user space. A given "50%" is 0.5 in box units and, with a
        // viewport 200 wide, 100 in user space.
        const std::optional<std::string> v = get(name);
        const std::optional<Length> l = v ? parseLength(*v) : std::nullopt;
        if (!l) return userSpace ? fallbackFraction * reference : fallbackFraction;
        if (userSpace) return toPixels(*l, reference, em_);
        return l->unit == Unit::Percent ? l->value / 100 : l->value;
    };
    Fill* fill = nullptr;
    if (linear) {
        LinearGradient* g = LinearGradient::gen();
        if (!g) return nullptr;
        g->linear(static_cast<float>(coord("x1", 0, vw_)), static_cast<float>(coord("y1", 0, vh_)),
                  static_cast<float>(coord("x2", 1, vw_)), static_cast<float>(coord("y2", 0, vh_)));
        fill = g;
    } else {
        RadialGradient* g = RadialGradient::gen();
        if (!g) return nullptr;
        const double cx = coord("cx", 0.5, vw_), cy = coord("cy", 0.5, vh_);
        // A percentage radius in user space refers to the diagonal, as a circle's radius does. The
        // focal point falls back to the centre computed above and not to 0.5, so moving cx alone
        // keeps the gradient concentric.
        const double r = coord("r", 0.5, diagonal());
        // A focal point outside the circle is kept: the gradient is then the cone that touches
        // both circles, as librsvg and the browsers draw it.
        const double fx = get("fx") ? coord("fx", 0.5, vw_) : cx;
        const double fy = get("fy") ? coord("fy", 0.5, vh_) : cy;
        const double fr = coord("fr", 0, diagonal());
        if (!(r > 0)) {
            delete g;
            // A gradient of no extent paints its last colour.
            const Fill::ColorStop& s = stops.back();
            LinearGradient* solid = LinearGradient::gen();
            if (!solid) return nullptr;
            const Fill::ColorStop flat[] = {{0, s.r, s.g, s.b, s.a}, {1, s.r, s.g, s.b, s.a}};
            solid->colorStops(flat, 2);
            return solid;
        }
        g->radial(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(r),
                  static_cast<float>(fx), static_cast<float>(fy),
                  static_cast<float>(std::max(fr, 0.0)));
        fill = g;
    }
    fill->colorStops(stops.data(), static_cast<uint32_t>(stops.size()));
    const std::string spread = get("spreadMethod").value_or("pad");
    fill->spread(spread == "reflect"  ? FillSpread::Reflect
                 : spread == "repeat" ? FillSpread::Repeat
                                      : FillSpread::Pad);
    fill->transform(m);
    return fill;
}

// Draws the referenced element as if it stood in place of the use: it inherits from the use's
// style and not from the parent it has in the document. The result is wrapped in a scene that
// carries the use's transform and position, so the target keeps a transform of its own.
PaintPtr Reader::useElement(const xmlNode* node, const Style& style, int depth) {
    const xmlNode* target = byId(hrefTarget(node));
    // The ancestor test below catches a use inside its own target. Loops that pass through several
    // uses are not visible that way and end at this depth limit or at the one in element().
    if (!target || depth > kMaxDepth) return nullptr;
    // A use that contains its own target would never end.
    for (const xmlNode* a = node; a; a = a->parent)
        if (a == target) return nullptr;
    PaintPtr content;
    // element() would refuse a symbol, which draws only when referred to, so it goes to viewport()
    // directly. That is why the symbol's own properties are computed here.
    if (nameOf(target) == "symbol") {
        const Properties p = properties(target);
        content = viewport(target, node, computed(p, style), depth + 1, true);
    } else if (nameOf(target) == "svg") {
        content = viewport(target, node, style, depth + 1, false);
    } else {
        content = element(target, style, depth + 1);
    }
    if (!content) return nullptr;
    Matrix m = identityMatrix();
    if (const std::optional<std::string> t = attribute(node, "transform"))
        if (const std::optional<Matrix> pm = parseTransform(*t)) m = *pm;
    // The translation by x and y acts first and the transform afterwards: with
    // transform='scale(2)' and x='10' the content lands at 20.
    m = multiply(
        m, translation(length(attribute(node, "x"), vw_, 0), length(attribute(node, "y"), vh_, 0)));
    if (isDegenerate(m)) return nullptr;
    Scene* scene = Scene::gen();
    if (!scene) return nullptr;
    PaintPtr out(scene);
    scene->add(content.release());
    scene->transform(m);
    return out;
}

// Builds a nested svg, or a symbol or svg reached through a use. `content` supplies the children,
// viewBox and overflow, while `sizeFrom` is the element asked first for width and height. Two
// scenes are needed: the inner one carries the fit from viewBox units to the size, and the outer
// one the position and the clip, which are in the units of the surroundings.
PaintPtr Reader::viewport(const xmlNode* content, const xmlNode* sizeFrom, const Style& style,
                          int depth, bool symbol) {
    // A use's width and height replace those of the svg or symbol it names.
    const auto sized = [&](const char* name) {
        std::optional<std::string> v = attribute(sizeFrom, name);
        if (!v && sizeFrom != content) v = attribute(content, name);
        return v;
    };
    // A symbol is placed by its use alone, through useElement(), so no position is read from the
    // symbol.
    const double x = symbol ? 0 : length(attribute(content, "x"), vw_, 0);
    const double y = symbol ? 0 : length(attribute(content, "y"), vh_, 0);
    // These are read before vw_ and vh_ change, since percentages here refer to the surrounding
    // viewport. A missing size fills that viewport.
    const double w = length(sized("width"), vw_, vw_);
    const double h = length(sized("height"), vh_, vh_);
    if (!(w > 0 && h > 0)) return nullptr;
    const std::optional<std::array<double, 4>> box =
        parseViewBox(attribute(content, "viewBox").value_or(""));
    const double savedW = vw_, savedH = vh_;
    if (box)
        vw_ = (*box)[2], vh_ = (*box)[3];
    else
        vw_ = w, vh_ = h;
    PaintPtr inner = children(content, style, depth);
    // Restored as soon as the children are read, because the siblings of this element are measured
    // in the outer viewport.
    vw_ = savedW, vh_ = savedH;
    if (!inner) return nullptr;
    if (box)
        inner->transform(fitBox(attribute(content, "preserveAspectRatio").value_or(""), (*box)[0],
                                (*box)[1], (*box)[2], (*box)[3], w, h));
    Scene* outer = Scene::gen();
    if (!outer) return nullptr;
    PaintPtr out(outer);
    outer->add(inner.release());
    outer->transform(translation(x, y));
    // overflow: hidden, the default, clips to the viewport.
    const std::optional<std::string> overflow = attribute(content, "overflow");
    if (!overflow || (*overflow != "visible" && *overflow != "auto")) {
        Shape* clip = Shape::gen();
        if (clip) {
            // The rectangle starts at 0, 0 and leaves out x and y, which the outer scene's
            // transform already carries.
            clip->appendRect(0, 0, static_cast<float>(w), static_cast<float>(h));
            outer->clip(clip);
        }
    }
    return out;
}

// Draws an image embedded in the document as a data URL. An href that dataUrlBytes() cannot turn
// into bytes, or bytes that no loader accepts, leave the image out without failing the document.
// Embedded SVG is recognised by its content and loaded as a picture of its own.
PaintPtr Reader::image(const xmlNode* node) {
    const std::optional<std::string> href = attribute(node, "href");
    if (!href) return nullptr;
    const std::optional<std::vector<uint8_t>> bytes = dataUrlBytes(trim(*href));
    if (!bytes || bytes->empty()) return nullptr;
    Picture* picture = Picture::gen();
    if (!picture) return nullptr;
    PaintPtr pic(picture);
    const char* type = looksLikeSvg(*bytes) ? "svg" : nullptr;
    if (picture->load(reinterpret_cast<const char*>(bytes->data()),
                      static_cast<uint32_t>(bytes->size()), type, nullptr, true) != Result::Success)
        return nullptr;
    float pw = 0, ph = 0;
    picture->size(&pw, &ph);
    const double x = length(attribute(node, "x"), vw_, 0), y = length(attribute(node, "y"), vh_, 0);
    // -1 marks a side that was not given, which then takes the picture's natural one. A given zero
    // stays zero and hides the image.
    double w = length(attribute(node, "width"), vw_, -1),
           h = length(attribute(node, "height"), vh_, -1);
    if (w < 0) w = pw;
    if (h < 0) h = ph;
    if (!(w > 0 && h > 0)) return nullptr;
    // A picture without a natural size is resized to the target box. Its size and the box then
    // agree, so the fit below neither scales nor moves it, and fitBox() does not divide by zero.
    if (!(pw > 0 && ph > 0)) {
        picture->size(static_cast<float>(w), static_cast<float>(h));
        pw = static_cast<float>(w), ph = static_cast<float>(h);
    }
    bool slice = false;
    const Matrix fit =
        fitBox(attribute(node, "preserveAspectRatio").value_or(""), 0, 0, pw, ph, w, h, &slice);
    picture->transform(fit);
    Scene* scene = Scene::gen();
    if (!scene) return nullptr;
    PaintPtr out(scene);
    scene->add(pic.release());
    scene->transform(translation(x, y));
    // Only "slice" lets the picture reach past the box, so the other fits need no clip. The clip
    // goes on the surrounding scene, whose units are those of w and h, and not on the picture,
    // which carries the scale.
    if (slice) {
        Shape* clip = Shape::gen();
        if (clip) {
            clip->appendRect(0, 0, static_cast<float>(w), static_cast<float>(h));
            scene->clip(clip);
        }
    }
    return out;
}

// Takes the finished content and returns it masked, wrapped in a group, or as nullptr when it is
// hidden entirely. Its transform must already be set, as the element's bounding box is derived
// from it. A clip path is applied as an alpha mask, so it shares the paint's one mask slot with a
// real mask.
PaintPtr Reader::clipAndMask(PaintPtr content, const Properties& p, int depth) {
    const auto clip = p.find("clip-path");
    const auto mask = p.find("mask");
    const bool hasClip = clip != p.end() && trim(clip->second) != "none";
    const bool hasMask = mask != p.end() && trim(mask->second) != "none";
    if (!hasClip && !hasMask) return content;
    // Clip and mask live in the element's user space: inside its transform.
    const Matrix own = content->transform();
    // geometryBox() includes the paint's own transform, but box units refer to the space inside
    // it, so the corners are taken back through the inverse. With a scale of 2 and a shift of 10,
    // a box from 10 to 30 gives a = 0.5 and tx = -5, which is 0 to 10 in the element's
    // coordinates.
    const Box box = geometryBox(*content, identityMatrix());
    Box local;
    {
        // The box in the element's own coordinates.
        const double det = own.e11 * own.e22 - own.e12 * own.e21;
        // A transform that cannot be inverted leaves the local box empty, and masks or clips in
        // box units then hide the element.
        if (std::fabs(det) > 1e-12) {
            const double a = own.e22 / det, b = -own.e12 / det, c = -own.e21 / det,
                         d = own.e11 / det;
            const double tx = -(a * own.e13 + b * own.e23), ty = -(c * own.e13 + d * own.e23);
            for (Point q : {Point{box.x0, box.y0}, Point{box.x1, box.y0}, Point{box.x0, box.y1},
                            Point{box.x1, box.y1}}) {
                local.add(static_cast<float>(a * q.x + b * q.y + tx),
                          static_cast<float>(c * q.x + d * q.y + ty));
            }
        }
    }
    if (box.empty()) local = Box{};
    Paint* target = content.get();
    if (hasMask) {
        const xmlNode* m = byId(urlTarget(mask->second));
        if (!m || nameOf(m) != "mask") {
            // A reference that names no mask element hides the content. A value from which no id
            // can be read is ignored, and the content draws unmasked.
            if (m || !urlTarget(mask->second).empty()) return nullptr;  // a missing mask hides
        } else {
            MaskMethod method = MaskMethod::Luma;
            PaintPtr maskContent = maskPaint(m, local, depth + 1, method);
            if (!maskContent) return nullptr;
            target->mask(maskContent.release(), method);
        }
    }
    if (hasClip) {
        const xmlNode* c = byId(urlTarget(clip->second));
        // Unlike a missing mask, a reference to something that is not a clipPath is ignored.
        if (c && nameOf(c) == "clipPath") {
            PaintPtr clipContent = clipPath(c, local, depth + 1);
            if (!clipContent) return nullptr;
            if (hasMask) {
                // The paint's mask slot is taken: the clip goes on a group around it.
                Scene* wrap = Scene::gen();
                if (!wrap) return nullptr;
                PaintPtr outer(wrap);
                // The group takes over the element's transform and the content is reset to
                // identity. The content's place on the page is unchanged, and the clip on the
                // group still acts in the element's space. Leaving both transforms set would apply
                // it twice.
                wrap->transform(own);
                content->transform(identityMatrix());
                wrap->add(content.release());
                // The mask was set in the element's space, which the group now carries.
                wrap->mask(clipContent.release(), MaskMethod::Alpha);
                return outer;
            }
            target->mask(clipContent.release(), MaskMethod::Alpha);
        }
    }
    return content;
}

// Builds the clip region as a scene of opaque shapes, one for each child that has an outline.
// Their union is what stays visible. A clip path whose children draw nothing gives an empty scene
// and not nullptr, so it hides the content, while nullptr makes clipAndMask() drop the content
// outright.
PaintPtr Reader::clipPath(const xmlNode* clip, const Box& box, int depth) {
    if (depth > kMaxDepth) return nullptr;
    Scene* scene = Scene::gen();
    if (!scene) return nullptr;
    PaintPtr out(scene);
    const Properties cp = properties(clip);
    const Style clipStyle = computed(cp, Style{});
    for (const xmlNode* c = clip->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        const xmlNode* shapeNode = c;
        Matrix m = identityMatrix();
        Properties p = properties(c);
        if (const auto t = p.find("transform"); t != p.end())
            if (const std::optional<Matrix> pm = parseTransform(t->second)) m = *pm;
        // A use is resolved here and not by useElement(), because only the outline of its target
        // counts. The matrix is composed from the outside in: the use's transform, its x and y,
        // then the target's transform.
        if (nameOf(c) == "use") {
            shapeNode = byId(hrefTarget(c));
            if (!shapeNode) continue;
            m = multiply(m, translation(length(attribute(c, "x"), vw_, 0),
                                        length(attribute(c, "y"), vh_, 0)));
            const Properties tp = properties(shapeNode);
            if (const auto t = tp.find("transform"); t != tp.end())
                if (const std::optional<Matrix> pm = parseTransform(t->second))
                    m = multiply(m, *pm);
            // try_emplace keeps what the use declares itself and takes the rest from the target.
            for (const auto& [k, v] : tp) p.try_emplace(k, v);
        }
        if (const auto d = p.find("display"); d != p.end() && trim(d->second) == "none") continue;
        const Style style = computed(p, clipStyle);
        if (!style.visible) continue;
        const ScopedValue em(em_, style.fontSize);
        Path path;
        if (!geometry(shapeNode, nameOf(shapeNode), path)) continue;
        Shape* s = Shape::gen();
        if (!s) continue;
        PaintAccess::as<ShapeState>(*s).path = std::move(path);
        // The shape's own colours and opacity play no part in clipping: an opaque fill gives full
        // alpha inside the outline. The fill rule comes from clip-rule and not from fill-rule.
        s->fill(255, 255, 255, 255);
        s->fill(style.clipRule);
        s->transform(m);
        PaintPtr child(s);
        // A child of a clip path may itself be clipped or masked. This needs the transform set
        // above, and the greater depth lets nested references run into the limit.
        child = clipAndMask(std::move(child), p, depth + 1);
        if (child) scene->add(child.release());
    }
    Matrix m = identityMatrix();
    if (const auto t = cp.find("transform"); t != cp.end())
        if (const std::optional<Matrix> pm = parseTransform(t->second)) m = *pm;
    if (attribute(clip, "clipPathUnits").value_or("") == "objectBoundingBox") {
        if (box.empty()) return nullptr;
        // The clip path's own transform acts first, in box units, and the box mapping after it.
        m = multiply(boxMatrix(box), m);
    }
    scene->transform(m);
    // The clip path's own clip path.
    if (const auto own = cp.find("clip-path"); own != cp.end()) {
        const xmlNode* next = byId(urlTarget(own->second));
        // A clip path naming itself is ignored. Longer loops run until kMaxDepth, where nullptr
        // travels back up and hides the content. Otherwise the two regions intersect: the further
        // one masks a group around this one.
        if (next && nameOf(next) == "clipPath" && next != clip) {
            PaintPtr further = clipPath(next, box, depth + 1);
            if (!further) return nullptr;
            Scene* wrap = Scene::gen();
            if (!wrap) return nullptr;
            PaintPtr outer(wrap);
            wrap->add(out.release());
            wrap->mask(further.release(), MaskMethod::Alpha);
            return outer;
        }
    }
    return out;
}

// Builds the mask's content, limited to the mask region. `method` is changed only for mask-type
// 'alpha', so the caller's initial value stands as the default. The two unit attributes are
// independent: maskUnits governs the region and maskContentUnits the coordinates of the children.
PaintPtr Reader::maskPaint(const xmlNode* mask, const Box& box, int depth, MaskMethod& method) {
    if (depth > kMaxDepth) return nullptr;
    const Properties mp = properties(mask);
    const Style style = computed(mp, Style{});
    const ScopedValue em(em_, style.fontSize);
    if (const auto t = mp.find("mask-type"); t != mp.end() && trim(t->second) == "alpha")
        method = MaskMethod::Alpha;
    const bool boxUnits = attribute(mask, "maskUnits").value_or("") != "userSpaceOnUse";
    const bool contentBox = attribute(mask, "maskContentUnits").value_or("") == "objectBoundingBox";
    if ((boxUnits || contentBox) && box.empty()) return nullptr;
    const double bw = box.x1 - box.x0, bh = box.y1 - box.y0;
    const auto region = [&](const char* name, double fraction, double origin, double size,
                            double reference) {
        const std::optional<std::string> v = attribute(mask, name);
        const std::optional<Length> l = v ? parseLength(*v) : std::nullopt;
        // In box units plain numbers and percentages are both fractions of the box. For a box from
        // 100 to 300 the defaults give x = 100 - 0.1 * 200 = 80 and a width of 1.2 * 200 = 240, a
        // tenth of margin on each side. Width and height pass 0 as the origin because they are
        // extents and not positions.
        if (boxUnits) {
            const double f = l ? (l->unit == Unit::Percent ? l->value / 100 : l->value) : fraction;
            return origin + f * size;
        }
        return l ? toPixels(*l, reference, em_) : fraction * reference;
    };
    const double rx = region("x", -0.1, box.x0, bw, vw_), ry = region("y", -0.1, box.y0, bh, vh_);
    const double rw = boxUnits ? region("width", 1.2, 0, bw, vw_) : region("width", 1.2, 0, 0, vw_);
    const double rh =
        boxUnits ? region("height", 1.2, 0, bh, vh_) : region("height", 1.2, 0, 0, vh_);
    if (!(rw > 0 && rh > 0)) return nullptr;
    PaintPtr content = children(mask, style, depth + 1);
    if (!content) return nullptr;
    if (contentBox) content->transform(boxMatrix(box));
    Scene* scene = Scene::gen();
    if (!scene) return nullptr;
    PaintPtr out(scene);
    scene->add(content.release());
    Shape* clip = Shape::gen();
    if (clip) {
        clip->appendRect(static_cast<float>(rx), static_cast<float>(ry), static_cast<float>(rw),
                         static_cast<float>(rh));
        // The region is already in user space, so it clips the outer scene. On the content it
        // would fall under the box transform set above.
        scene->clip(clip);
    }
    return out;
}

}  // namespace

// Stores the root without taking a further reference; the destructor releases it.
SvgDocument::SvgDocument(Paint* root, double width, double height)
    : root_(root), width_(width), height_(height) {}

SvgDocument::~SvgDocument() { Paint::rel(root_); }

// Moving the root out of the Reader keeps the Reader's destructor from releasing it, and release()
// then passes it to the SvgDocument. The libxml2 tree is freed together with the Reader on return.
std::unique_ptr<SvgDocument> readSvg(std::string_view markup) {
    Reader reader;
    if (!reader.read(markup)) return nullptr;
    PaintPtr root = reader.takeRoot();
    if (!root) return nullptr;
    return std::make_unique<SvgDocument>(root.release(), reader.width, reader.height);
}

}  // namespace tvg::detail
