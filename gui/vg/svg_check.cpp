/*
 * Decides whether an SVG document may be drawn and rewrites it so that its images travel inside
 * it. checkedSvg runs one Checker per document, whose check method inflates and parses the markup
 * and then makes two passes over the tree. The first, visit, refuses forbidden constructs,
 * replaces image references and records ids, the shortest dash and the largest coordinate. The
 * second, weigh, needs those records to add up what drawing would cost, following references as
 * well as children. An SVG image inside the document goes through a fresh Checker one level
 * deeper, and its weight is charged to the element that shows it.
 */
#include "gui/vg/svg_check.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <set>
#include <string_view>
#include <vector>

#include "gui/vg/embedded_images.h"
#include "gui/vg/resource_files.h"

namespace tvg::detail {

namespace {

// `<use>` chains deeper than this are refused, and so is weighing that recurses deeper (a chain
// of uses, each through nested groups).
constexpr int kMaxUseDepth = 64;
constexpr int kMaxWeighDepth = 1024;

// Lets DocPtr free the tree on each of the many early returns in check.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// The view borrows libxml2's bytes, so it must not outlive the node. A null name becomes an empty
// view, which matches no element or attribute name.
std::string_view nameOf(const xmlChar* name) {
    return name ? std::string_view(reinterpret_cast<const char*>(name)) : std::string_view();
}

// xmlNodeGetContent hands back an allocated copy, with character references already resolved, so
// "&#100;ata:" arrives here as "data:". The copy is freed here; null content becomes an empty
// string. Attributes are passed in cast to xmlNode, which libxml2 allows because both structs
// begin with the same fields.
std::string contentOf(const xmlNode* node) {
    xmlChar* text = xmlNodeGetContent(node);
    std::string out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

// Start tags in the markup ('<' and a name): an upper bound of its elements.
size_t startTags(const uint8_t* data, size_t size) {
    // End tags, comments and declarations are not counted, because the byte after their '<' is not
    // a letter: "<a><b/></a>" gives 2.
    size_t count = 0;
    for (size_t i = 0; i + 1 < size; ++i)
        count += data[i] == '<' && std::isalpha(data[i + 1]) ? 1 : 0;
    return count;
}

bool isGzip(const uint8_t* data, size_t size) {
    return size >= 2 && data[0] == 0x1f && data[1] == 0x8b;
}

// The inflated markup, up to kMaxSvgMarkupBytes; nullopt when damaged or larger.
std::optional<std::string> gunzipped(const uint8_t* data, size_t size) {
    z_stream z{};
    // Window bits of 15 allow the largest window, and the added 16 makes zlib expect a gzip header
    // and trailer instead of its own format.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return std::nullopt;
    std::string out;
    z.next_in = const_cast<Bytef*>(data);
    // avail_in is narrower than size_t on 64-bit platforms, so the size is clamped rather than cut
    // off by the cast.
    z.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
    int status = Z_OK;
    while (status == Z_OK) {
        const size_t at = out.size();
        // Leaves with status still Z_OK, so a stream that fills the whole limit without ending is
        // refused below. A small file that inflates enormously therefore costs no more than the
        // limit.
        if (at >= kMaxSvgMarkupBytes) break;
        // Grows by 64 KiB a round. The resize may move the buffer, which is why next_out is set
        // afresh afterwards.
        out.resize(std::min(at + (size_t{1} << 16), kMaxSvgMarkupBytes));
        z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
        z.avail_out = static_cast<uInt>(out.size() - at);
        status = inflate(&z, Z_NO_FLUSH);
        // Cuts off the part inflate left unused, so the size is the count of bytes written and the
        // next round continues exactly there.
        out.resize(out.size() - z.avail_out);
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    // Z_STREAM_END comes only after the trailer's checksum and length have matched, so truncated
    // input fails here too.
    if (status != Z_STREAM_END) return std::nullopt;
    return out;
}

// The numbers of an attribute value, in order ("M0,0 L1e9-2" gives 0 0 1e9 -2); units and
// other characters separate them.
std::vector<double> numbersIn(std::string_view text) {
    std::vector<double> out;
    // strtod needs a terminating zero, which a string_view does not promise.
    std::string buffer(text);
    const char* p = buffer.c_str();
    while (*p) {
        const char c = *p;
        // A number must begin with a digit, dot or sign. Without this test strtod would also take
        // words such as "inf" and skip white space by itself.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+') {
            char* end = nullptr;
            const double v = std::strtod(p, &end);
            // A sign or dot with no digits after it consumes nothing; falling through to the
            // increment then keeps the loop moving.
            if (end != p) {
                out.push_back(v);
                p = end;
                continue;
            }
        }
        ++p;
    }
    return out;
}

double distance(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

// Path data: an upper bound of its length (control polygons of curves, half ellipses for arcs)
// and the largest coordinate.
struct PathMeasure {
    // Summed over the drawn segments in the path's own units; moves add nothing.
    double length = 0;
    double largest = 0;
};

// Follows the pen (x, y) and the start of the current subpath (sx, sy) through the commands. At
// the first error it returns what has been measured so far, and an empty path measures zero.
PathMeasure measurePath(std::string_view d) {
    PathMeasure m;
    double x = 0, y = 0, sx = 0, sy = 0;
    char command = 0;
    size_t i = 0;
    std::string buffer(d);
    const char* s = buffer.c_str();
    auto skip = [&] {
        while (s[i] == ' ' || s[i] == ',' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r') ++i;
    };
    auto number = [&](double& v) {
        skip();
        char* end = nullptr;
        v = std::strtod(s + i, &end);
        if (end == s + i) return false;
        i = static_cast<size_t>(end - s);
        // Every number read counts here, so arc radii and angles are included along with the
        // points.
        m.largest = std::max(m.largest, std::fabs(v));
        return true;
    };
    // Arc flags are single characters that may be written with nothing between them. In "a5 5 0
    // 0110 10" they are 0 and 1 and the end point is 10 10; strtod would have swallowed "0110" as
    // one number.
    auto flag = [&](double& v) {
        skip();
        if (s[i] != '0' && s[i] != '1') return false;
        v = s[i++] - '0';
        return true;
    };
    while (true) {
        skip();
        if (!s[i]) break;
        // Without a new letter the previous command repeats, so "L1 1 2 2" draws two lines. A path
        // that starts with a number has command 0 and ends in the default case.
        if (std::isalpha(static_cast<unsigned char>(s[i]))) command = s[i++];
        const bool rel = std::islower(static_cast<unsigned char>(command));
        const double ox = rel ? x : 0, oy = rel ? y : 0;
        double v[7];
        auto read = [&](int n) {
            for (int k = 0; k < n; ++k)
                if (!number(v[k])) return false;
            return true;
        };
        switch (std::toupper(static_cast<unsigned char>(command))) {
            case 'Z':
                m.length += distance(x, y, sx, sy);
                x = sx, y = sy;
                // Closing reads no numbers, so keeping the command would loop forever on "z5".
                // With 0, a number after Z ends the measuring instead.
                command = 0;
                continue;
            case 'M':
                if (!read(2)) return m;
                // Both the pen and the subpath start move, so a later Z returns to this point.
                x = sx = ox + v[0], y = sy = oy + v[1];
                // Further pairs after a move are lines of the same kind: "m1 1 2 2" draws from
                // (1,1) to (3,3).
                command = rel ? 'l' : 'L';
                continue;
            case 'L':
            case 'T':
                if (!read(2)) return m;
                m.length += distance(x, y, ox + v[0], oy + v[1]);
                x = ox + v[0], y = oy + v[1];
                continue;
            case 'H':
                if (!read(1)) return m;
                m.length += std::fabs(ox + v[0] - x);
                x = ox + v[0];
                continue;
            case 'V':
                if (!read(1)) return m;
                m.length += std::fabs(oy + v[0] - y);
                y = oy + v[0];
                continue;
            case 'C':
                if (!read(6)) return m;
                // A curve is never longer than the polygon through its control points. From the
                // origin, "c0 10 10 10 10 0" counts 10 + 10 + 10 = 30.
                m.length += distance(x, y, ox + v[0], oy + v[1]) +
                            distance(ox + v[0], oy + v[1], ox + v[2], oy + v[3]) +
                            distance(ox + v[2], oy + v[3], ox + v[4], oy + v[5]);
                x = ox + v[4], y = oy + v[5];
                continue;
            case 'S':
            case 'Q':
                if (!read(4)) return m;
                m.length += distance(x, y, ox + v[0], oy + v[1]) +
                            distance(ox + v[0], oy + v[1], ox + v[2], oy + v[3]);
                x = ox + v[2], y = oy + v[3];
                continue;
            case 'A':
                if (!number(v[0]) || !number(v[1]) || !number(v[2]) || !flag(v[3]) || !flag(v[4]) ||
                    !number(v[5]) || !number(v[6]))
                    return m;
                // Counts generously instead of solving the arc: a half circle of radius 5, "a5 5 0
                // 0 1 10 0", adds 10 + 31.4, while its true length is 15.7.
                m.length += distance(x, y, ox + v[5], oy + v[6]) +
                            std::numbers::pi * (std::fabs(v[0]) + std::fabs(v[1]));
                x = ox + v[5], y = oy + v[6];
                continue;
            default:
                return m;  // librsvg stops drawing a path at its first error as well
        }
    }
    return m;
}

// The first number in the attribute, with its unit ignored ("10px" gives 10). The fallback serves
// both a missing attribute and one without a number.
double numberOr(const xmlNode* node, const char* name, double fallback) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return fallback;
    const std::vector<double> numbers = numbersIn(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return numbers.empty() ? fallback : numbers.front();
}

// libxml2 keeps the prefix apart from the name, so "svg:use" matches "use" too.
bool isNamed(const xmlNode* node, std::string_view name) { return nameOf(node->name) == name; }

// Filter primitives whose cost per pixel grows with a parameter (librsvg computes them
// directly): the parameter's largest allowed value, or 0 for other attributes.
double filterLimit(const xmlNode* element, std::string_view attribute) {
    // The limit holds for each number in the attribute, so a radius of "2 1" passes and "1 3" does
    // not.
    if (isNamed(element, "feMorphology") && attribute == "radius") return 2;
    if (isNamed(element, "feConvolveMatrix") && attribute == "order") return 5;
    if (isNamed(element, "feTurbulence") && attribute == "numOctaves") return 8;
    return 0;
}

// Every `url(` in CSS or an attribute must name a fragment of this document; CSS escapes, which
// could spell a function or an at-rule in disguise, and @import are refused.
bool styleAllowed(std::string_view text) {
    // In CSS "\75 rl(" spells "url(". visit passes every attribute except href through here, so a
    // backslash in any of those refuses the document.
    if (text.find('\\') != std::string_view::npos) return false;
    std::string lower(text);
    // CSS function and rule names ignore case, so "URL(" and "@Import" must be found as well.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find("@import") != std::string::npos) return false;
    for (size_t at = lower.find("url("); at != std::string::npos; at = lower.find("url(", at + 4)) {
        size_t p = at + 4;
        while (p < lower.size() && (lower[p] == ' ' || lower[p] == '"' || lower[p] == '\'')) ++p;
        // A "url(" with nothing behind it is refused along with those that name something other
        // than a fragment.
        if (p >= lower.size() || lower[p] != '#') return false;
    }
    return true;
}

// The dash periods a value of stroke-dasharray gives; 0 when it has no usable dash.
double dashPeriod(std::string_view value) {
    // "0.5 0.5" gives 1. A list of zeros gives 0, which callers must leave out because the period
    // later becomes a divisor.
    double total = 0;
    for (double v : numbersIn(value)) total += std::fabs(v);
    return total;
}

// The stroke-dasharray declarations of a CSS text ("stroke-dasharray: 1 2;").
void collectDashes(std::string_view css, double& shortest) {
    static constexpr std::string_view kKey = "stroke-dasharray";
    for (size_t at = css.find(kKey); at != std::string_view::npos; at = css.find(kKey, at + 1)) {
        size_t p = at + kKey.size();
        while (p < css.size() && (css[p] == ' ' || css[p] == ':')) ++p;
        // The value ends with its declaration, its rule or a quote; when none of these follows, it
        // runs to the end of the text.
        const size_t end = css.find_first_of(";}\"'", p);
        const std::string_view value = css.substr(p, end == std::string_view::npos ? end : end - p);
        if (value.find("none") != std::string_view::npos) continue;
        const double period = dashPeriod(value);
        // Selectors are not evaluated, so a rule counts even if it matches no element. The result
        // is one shortest period for the whole text.
        if (period > 0) shortest = std::min(shortest, period);
    }
}

// The ids that url(#id) names in an attribute value or CSS text.
void fragmentTargets(std::string_view text, std::vector<std::string>& ids) {
    for (size_t at = text.find("url("); at != std::string_view::npos;
         at = text.find("url(", at + 4)) {
        size_t p = at + 4;
        while (p < text.size() && (text[p] == ' ' || text[p] == '"' || text[p] == '\'')) ++p;
        if (p >= text.size() || text[p] != '#') continue;
        // The id ends at the bracket, a quote or a space: "url(#m)" yields "m". One text may add
        // several ids, in the order written.
        const size_t end = text.find_first_of(")\"' ", p + 1);
        ids.emplace_back(text.substr(p + 1, end == std::string_view::npos ? end : end - p - 1));
    }
}

// Vertices of a path or polyline at which markers are drawn (at least 1).
double vertexCount(const xmlNode* node) {
    // Two numbers make one vertex, so 1000 pairs in points give 1000. The minimum of 1 makes a
    // marker set on an element without points, such as a group, still weigh once.
    double count = 0;
    for (const char* name : {"d", "points"}) {
        xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
        if (!value) continue;
        count += static_cast<double>(numbersIn(reinterpret_cast<const char*>(value)).size()) / 2;
        xmlFree(value);
    }
    return std::max(count, 1.0);
}

// weigh asks this about children only, so such an element is still weighed when a reference leads
// to it.
bool notDrawnByItself(const xmlNode* node) {
    static constexpr std::string_view kNames[] = {
        "defs",   "symbol", "clipPath",       "mask",           "pattern",
        "marker", "filter", "linearGradient", "radialGradient",
    };
    return std::find(std::begin(kNames), std::end(kNames), nameOf(node->name)) != std::end(kNames);
}

// What drawing an element costs: elements drawn and the length its strokes may dash over.
struct Weight {
    // A double, because uses multiply: a few more levels of fan-out would overflow an integer
    // before the limit is compared.
    double elements = 0;
    double length = 0;
    double dashes = 0;  // of nested documents, already counted in dashes
};

// Serves one document only: its maps are keyed by nodes of a tree that is freed when check
// returns, and its dash and coordinate records only accumulate.
class Checker {
public:
    Checker(std::string folder, int depth) : folder_(std::move(folder)), depth_(depth) {}

    // The checked markup and its weight; nullopt when refused. `prefix`: the folder of the
    // document inside the resource folder, against which its references resolve.
    std::optional<std::string> check(const uint8_t* data, size_t size, const std::string& prefix,
                                     Weight& weight);

private:
    bool visit(xmlNode* node, const std::string& prefix);
    bool resolveReference(xmlNode* element, xmlAttr* attribute, const std::string& prefix);
    std::optional<Weight> weigh(const xmlNode* node, int useDepth, int depth);
    double shapeLength(const xmlNode* node);

    std::string folder_;
    // 0 for the document handed to checkedSvg, one more for each SVG image inside another.
    int depth_;
    std::map<std::string, const xmlNode*> ids_;
    // Finished weights, so a target used many times is weighed once.
    std::map<const xmlNode*, Weight> weights_;
    std::map<const xmlNode*, Weight> images_;  // nested documents, by their element
    // The nodes on the path now being weighed; meeting one of them again means a reference loop.
    std::set<const xmlNode*> weighing_;
    // HUGE_VAL stands for no dash seen so far.
    double shortestDash_ = HUGE_VAL;
    double largest_ = 0;
};

std::optional<std::string> Checker::check(const uint8_t* data, size_t size,
                                          const std::string& prefix, Weight& weight) {
    // Declared outside the branch because data points into it until parsing is done.
    std::optional<std::string> inflated;
    if (isGzip(data, size)) {
        inflated = gunzipped(data, size);
        if (!inflated) return std::nullopt;
        data = reinterpret_cast<const uint8_t*>(inflated->data());
        size = inflated->size();
    }
    // Plain markup meets the same limit as inflated markup, which also keeps the size within the
    // int that xmlReadMemory takes.
    if (size == 0 || size > kMaxSvgMarkupBytes) return std::nullopt;
    if (startTags(data, size) > kMaxSvgMarkupElements) return std::nullopt;
    // libxml2's global setup must happen once, before documents are parsed on several threads.
    static std::once_flag parserReady;
    std::call_once(parserReady, [] { xmlInitParser(); });
    // Without the recover option malformed markup gives no document at all. Without the huge
    // option libxml2's own nesting limit stays in force, which bounds the recursion of visit.
    DocPtr doc(xmlReadMemory(reinterpret_cast<const char*>(data), static_cast<int>(size), nullptr,
                             nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) return std::nullopt;
    // Entities would let the markup say one thing to this check and another to the reader.
    if (doc->extSubset ||
        (doc->intSubset && (doc->intSubset->entities || doc->intSubset->pentities)))
        return std::nullopt;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !isNamed(root, "svg")) return std::nullopt;
    // Looks at the nodes beside the root, since visit starts at the root and would miss
    // instructions written before it.
    for (xmlNode* n = doc->children; n; n = n->next) {
        if (n->type == XML_PI_NODE) return std::nullopt;  // xml-stylesheet would load a file
    }
    if (!visit(root, prefix)) return std::nullopt;

    // Must follow the whole of visit: a use may name an id that comes later in the document, and
    // image weights are recorded there.
    const std::optional<Weight> w = weigh(root, 0, 0);
    if (!w) return std::nullopt;
    weight = *w;
    // Treats all strokes as if dashed with the shortest period. A 100 x 100 square with a period
    // of 1 used ten times gives 4000 / 1 = 4000 dashes. Those of nested documents are already in
    // the sum, hence the addition.
    if (shortestDash_ < HUGE_VAL) weight.dashes += weight.length / shortestDash_;
    if (weight.elements > kMaxSvgElements || weight.dashes > kMaxSvgDashes) return std::nullopt;
    if (largest_ > kMaxSvgCoordinate) return std::nullopt;

    // Writes out the changed tree rather than returning the input, so the reader gets the inlined
    // images and exactly the structure that was checked.
    xmlChar* out = nullptr;
    int length = 0;
    xmlDocDumpMemory(doc.get(), &out, &length);
    if (!out) return std::nullopt;
    std::string markup(reinterpret_cast<const char*>(out), static_cast<size_t>(length));
    xmlFree(out);
    return markup;
}

// Walks siblings in a loop and recurses only into children, so the stack grows with nesting and
// not with the number of elements.
bool Checker::visit(xmlNode* node, const std::string& prefix) {
    for (xmlNode* n = node; n; n = n->next) {
        if (n->type == XML_PI_NODE || n->type == XML_ENTITY_REF_NODE) return false;
        if (n->type != XML_ELEMENT_NODE) continue;
        if (n->ns && nameOf(n->ns->href) == "http://www.w3.org/2001/XInclude") return false;
        if (isNamed(n, "style") && !styleAllowed(contentOf(n))) return false;
        if (isNamed(n, "style")) collectDashes(contentOf(n), shortestDash_);
        for (xmlAttr* a = n->properties; a; a = a->next) {
            const std::string_view name = nameOf(a->name);
            const std::string value = contentOf(reinterpret_cast<xmlNode*>(a));
            // Matches both href and xlink:href, as the name carries no prefix. The value skips the
            // style test; resolveReference alone decides on it.
            if (name == "href") {
                if (!resolveReference(n, a, prefix)) return false;
                continue;
            }
            if (!styleAllowed(value)) return false;
            // With duplicate ids the first one in the document is kept.
            if (name == "id") ids_.emplace(value, n);
            if (name == "style") collectDashes(value, shortestDash_);
            if (name == "stroke-dasharray" && value.find("none") == std::string::npos) {
                const double period = dashPeriod(value);
                if (period > 0) shortestDash_ = std::min(shortestDash_, period);
            }
            if (const double limit = filterLimit(n, name); limit > 0) {
                // Written as a negated comparison so that NaN, which strtod returns for "-nan", is
                // refused too.
                for (double v : numbersIn(value))
                    if (!(std::fabs(v) <= limit)) return false;
            }
            if (name == "d") {
                largest_ = std::max(largest_, measurePath(value).largest);
            } else if (name == "x" || name == "y" || name == "width" || name == "height" ||
                       name == "cx" || name == "cy" || name == "r" || name == "rx" ||
                       name == "ry" || name == "x1" || name == "y1" || name == "x2" ||
                       name == "y2" || name == "points" || name == "stroke-width" ||
                       name == "viewBox") {
                for (double v : numbersIn(value)) largest_ = std::max(largest_, std::fabs(v));
            }
        }
        if (!visit(n->children, prefix)) return false;
    }
    return true;
}

// False refuses the whole document. True means the reference may stay as it stands or has been
// replaced in the tree.
bool Checker::resolveReference(xmlNode* element, xmlAttr* attribute, const std::string& prefix) {
    const std::string value = contentOf(reinterpret_cast<xmlNode*>(attribute));
    size_t first = 0;
    while (first < value.size() && std::isspace(static_cast<unsigned char>(value[first]))) ++first;
    const std::string_view ref = std::string_view(value).substr(first);
    if (isNamed(element, "a")) return true;  // a link: nothing is loaded
    if (!ref.empty() && ref.front() == '#') return true;
    // Only images load other documents; everything else names a part of this one.
    if (!isNamed(element, "image") && !isNamed(element, "feImage")) return false;
    // Decoding comes before the look at scheme and name, so "big%2Epng" is judged as "big.png".
    const std::optional<std::string> decoded = percentDecoded(ref);
    if (!decoded) return false;
    std::vector<uint8_t> bytes;
    // An SVG in a data: URL has no folder of its own, so its relative names resolve like those of
    // the document around it.
    std::string nestedPrefix = prefix;
    const size_t colon = decoded->find(':');
    // A colon marks a scheme only ahead of the first slash: "data:image/png" has one, "a/b:c.png"
    // is a file name. With no slash, find gives npos, which is larger than any position.
    const bool hasScheme = colon != std::string::npos && decoded->find('/') > colon;
    if (hasScheme) {
        if (decoded->compare(0, 5, "data:") != 0) return false;  // file:, http: ...
        // The raw value: a percent-encoded body is decoded once, by dataUrlBytes.
        std::optional<std::vector<uint8_t>> data = dataUrlBytes(ref);
        if (!data) return false;
        bytes = std::move(*data);
    } else {
        // Drops a fragment, so "pic.svg#part" reads "pic.svg".
        const std::string name = decoded->substr(0, decoded->find('#'));
        if (folder_.empty()) {
            // Nowhere to look: the image is left out, as librsvg would leave it.
            xmlSetNsProp(element, attribute->ns, attribute->name,
                         reinterpret_cast<const xmlChar*>(""));
            return true;
        }
        const std::string relative = prefix.empty() ? name : prefix + "/" + name;
        std::optional<std::vector<uint8_t>> file = readResource(folder_, relative);
        if (!file) return false;
        bytes = std::move(*file);
        // The folder that names inside this file start from: "sub/a.svg" gives "sub", and
        // "sub/../a.svg" gives an empty prefix.
        nestedPrefix = std::filesystem::path(relative).lexically_normal().parent_path().string();
    }

    std::string url;
    if (looksLikeSvg(bytes)) {
        // Also what stops a file that shows itself, since each round goes one level deeper.
        if (depth_ >= kMaxSvgNesting) return false;
        // Ids, dashes and coordinates belong to one document, so the nested one gets its own
        // records and is held to the limits by itself first.
        Checker nested(folder_, depth_ + 1);
        Weight weight;
        const std::optional<std::string> markup =
            nested.check(bytes.data(), bytes.size(), nestedPrefix, weight);
        if (!markup) return false;
        // Recorded under the element so that weigh can charge it wherever, and as often as, the
        // element is drawn.
        images_[element] = weight;
        url = dataUrl("image/svg+xml", std::vector<uint8_t>(markup->begin(), markup->end()));
    } else {
        const std::optional<std::vector<uint8_t>> png = sanitisedImage(bytes);
        if (!png) return false;
        url = dataUrl("image/png", *png);
    }
    // Passing the attribute's own namespace overwrites the existing value instead of adding a
    // second href, and visit can go on from the same attribute.
    xmlSetNsProp(element, attribute->ns, attribute->name,
                 reinterpret_cast<const xmlChar*>(url.c_str()));
    return true;
}

// Outline lengths for the dash estimate. A rectangle ignores rounded corners, which only shorten
// it, and an ellipse counts as a circle of its larger radius. Elements not listed have no length
// of their own.
double Checker::shapeLength(const xmlNode* n) {
    const std::string_view name = nameOf(n->name);
    if (name == "rect")
        return 2 * (std::fabs(numberOr(n, "width", 0)) + std::fabs(numberOr(n, "height", 0)));
    if (name == "circle") return 2 * std::numbers::pi * std::fabs(numberOr(n, "r", 0));
    if (name == "ellipse")
        return 2 * std::numbers::pi *
               std::max(std::fabs(numberOr(n, "rx", 0)), std::fabs(numberOr(n, "ry", 0)));
    if (name == "line")
        return distance(numberOr(n, "x1", 0), numberOr(n, "y1", 0), numberOr(n, "x2", 0),
                        numberOr(n, "y2", 0));
    if (name == "polyline" || name == "polygon") {
        xmlChar* points = xmlGetProp(n, reinterpret_cast<const xmlChar*>("points"));
        if (!points) return 0;
        const std::vector<double> v = numbersIn(reinterpret_cast<const char*>(points));
        xmlFree(points);
        double length = 0;
        // Starts at the second point and leaves out an unpaired last number. "0 0 3 4 3 0" gives 5
        // + 4 = 9, and a polygon adds 3 to close.
        for (size_t i = 2; i + 1 < v.size(); i += 2)
            length += distance(v[i - 2], v[i - 1], v[i], v[i + 1]);
        if (name == "polygon" && v.size() >= 4)
            length += distance(v[v.size() - 2], v[v.size() - 1], v[0], v[1]);
        return length;
    }
    if (name == "path") {
        xmlChar* d = xmlGetProp(n, reinterpret_cast<const xmlChar*>("d"));
        if (!d) return 0;
        const double length = measurePath(reinterpret_cast<const char*>(d)).length;
        xmlFree(d);
        return length;
    }
    return 0;
}

std::optional<Weight> Checker::weigh(const xmlNode* node, int useDepth, int depth) {
    // Keeps the work near the size of the markup: eight levels of ten uses stand for over 10^8
    // drawn elements but have fewer than a hundred nodes.
    if (const auto found = weights_.find(node); found != weights_.end()) return found->second;
    // depth counts every step down, useDepth only steps through references. The insert fails for a
    // node still being weighed, as in a group that uses itself, and that refuses the document.
    if (useDepth > kMaxUseDepth || depth > kMaxWeighDepth || !weighing_.insert(node).second)
        return std::nullopt;
    Weight w;
    w.elements = 1;
    w.length = shapeLength(node);
    // The nested length is left out on purpose: its dashes were counted with the nested document's
    // own shortest period, and this document's dashes do not apply there.
    if (const auto image = images_.find(node); image != images_.end()) {
        w.elements += image->second.elements;
        w.dashes += image->second.dashes;
    }
    // What the element draws by reference: a use's target, and what url(#id) names (paint
    // servers, clips, masks, filters, markers; a marker once at every vertex).
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        const std::string_view name = nameOf(a->name);
        const std::string value = contentOf(reinterpret_cast<const xmlNode*>(a));
        std::vector<std::string> targets;
        if (name == "href" && isNamed(node, "use")) {
            const size_t hash = value.find('#');
            if (hash != std::string::npos) targets.push_back(value.substr(hash + 1));
        } else if (name != "href" && name != "id") {
            fragmentTargets(value, targets);
        }
        // A style that mentions a marker multiplies everything it references, a fill included,
        // which can only raise the estimate.
        const bool marker = name.starts_with("marker") ||
                            (name == "style" && value.find("marker") != std::string::npos);
        const double times = marker ? vertexCount(node) : 1;
        for (const std::string& id : targets) {
            const auto target = ids_.find(id);
            // A reference to an unknown id adds nothing and is no reason to refuse.
            if (target == ids_.end()) continue;
            const std::optional<Weight> t = weigh(target->second, useDepth + 1, depth + 1);
            if (!t) return std::nullopt;
            w.elements += times * t->elements;
            w.length += times * t->length;
            w.dashes += times * t->dashes;
        }
    }
    for (const xmlNode* c = node->children; c; c = c->next) {
        // Definitions are drawn only where something refers to them, and weighed there.
        if (c->type != XML_ELEMENT_NODE || notDrawnByItself(c)) continue;
        const std::optional<Weight> t = weigh(c, useDepth, depth + 1);
        if (!t) return std::nullopt;
        w.elements += t->elements;
        w.length += t->length;
        w.dashes += t->dashes;
        // Past the limit already: no need to weigh the rest.
        if (w.elements > kMaxSvgElements) break;
    }
    weighing_.erase(node);
    // May be a partial sum after the break above, but it already exceeds the limit, and since
    // parents only add to it, the document is still refused.
    weights_[node] = w;
    return w;
}

}  // namespace

// The outermost document starts at depth 0 with an empty prefix, that is, in resourceDir itself.
// Its weight is dropped because only an enclosing document would need it.
std::optional<std::string> checkedSvg(const uint8_t* data, size_t size,
                                      const std::string& resourceDir) {
    if (!data || size == 0) return std::nullopt;
    Checker checker(resourceDir, 0);
    Weight weight;
    return checker.check(data, size, "", weight);
}

}  // namespace tvg::detail
