/*
 * Turns the text of SVG attributes into lengths, colours, matrices, number lists and paths. Most
 * parsers move a Scanner over the text, which skips white space and advances past what it has
 * read. They differ in how they treat bad input: single values and transforms are refused as a
 * whole and a length list comes back empty, while number lists and path data keep what was read
 * before the error. Path data is tracked in absolute coordinates and its curves all reach the Path
 * as cubics, with arcs going through appendArc().
 */
#include "gui/vg/svg_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

namespace tvg::detail::svg {

namespace {

// A fixed set that does not depend on the locale, unlike std::isspace.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts matter because std::tolower is undefined for negative values.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The colour is packed as 0xRRGGBB. Names must be lower case, since parseColour() lowers its text
// before the lookup, and the table must stay sorted because that lookup is a binary search.
struct NamedColour {
    std::string_view name;
    uint32_t rgb;
};

// The CSS colour keywords, sorted by name.
constexpr NamedColour kNamedColours[] = {
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Clamping first keeps the rounded value within a byte. Halves round up, so 50% of 255, which is
// 127.5, gives 128.
uint8_t clampByte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// An elliptical arc from (x0, y0) as cubic curves (the endpoint parameterisation of SVG).
void appendArc(Path& path, double x0, double y0, double rx, double ry, double angle, bool large,
               bool sweep, double x, double y) {
    // An arc that ends where it starts draws nothing, whatever its radii and flags.
    if (x0 == x && y0 == y) return;
    rx = std::fabs(rx), ry = std::fabs(ry);
    // With a radius of zero there is no ellipse, and the arc becomes a straight line.
    if (rx == 0 || ry == 0) {
        path.lineTo(static_cast<float>(x), static_cast<float>(y));
        return;
    }
    const double phi = angle * std::numbers::pi / 180;
    const double cosP = std::cos(phi), sinP = std::sin(phi);
    // Half the chord, turned into the ellipse's own axes. Seen from the chord's midpoint, the
    // start is then (x1, y1) and the end (-x1, -y1).
    const double dx = (x0 - x) / 2, dy = (y0 - y) / 2;
    const double x1 = cosP * dx + sinP * dy, y1 = -sinP * dx + cosP * dy;
    // Above 1, the radii are too short to span the chord and both grow by the same factor. From
    // (0, 0) to (10, 0) with radii of 2, x1 is -5, lambda is 25 / 4 = 6.25 and the radii become 2
    // * 2.5 = 5.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After the radii have been enlarged the numerator is zero in theory, but rounding can make it
    // slightly negative; the max keeps the square root defined. The centre then falls on the
    // chord's midpoint.
    double k = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    // Two ellipses of this size pass through both points. The two flags together choose the one
    // whose centre is used.
    if (large == sweep) k = -k;
    const double cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
    // Turns the centre back from the ellipse's axes and moves it by the chord's midpoint.
    const double cx = cosP * cx1 - sinP * cy1 + (x0 + x) / 2;
    const double cy = sinP * cx1 + cosP * cy1 + (y0 + y) / 2;
    // The signed angle from u to v, between -pi and pi, from their cross and dot products. The
    // vectors need not have unit length.
    const auto angleOf = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double t1 = angleOf(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double dt = angleOf((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // The angle found is the shorter way round, so a full turn is added or taken off when the
    // sweep flag asks for the other direction: with sweep set, -pi/2 becomes 3pi/2.
    if (!sweep && dt > 0) dt -= 2 * std::numbers::pi;
    if (sweep && dt < 0) dt += 2 * std::numbers::pi;
    // Each cubic covers at most a quarter turn, which keeps the error small: 3pi/2 gives 3 pieces.
    // The small subtraction stops rounding noise from adding a piece to an exact multiple, and the
    // minimum of 1 prevents a division by zero.
    const int segments =
        std::max(1, static_cast<int>(std::ceil(std::fabs(dt) / (std::numbers::pi / 2) - 1e-9)));
    const double step = dt / segments;
    // The length of the control handles relative to the tangents, about 0.5523 for a quarter turn.
    // It is negative for a negative step, so the handles still point along the direction of
    // travel.
    const double alpha = 4.0 / 3.0 * std::tan(step / 4);
    // Gives the point at parameter t and the derivative there, both rotated by phi.
    const auto point = [&](double t, double& px, double& py, double& tx, double& ty) {
        const double ex = rx * std::cos(t), ey = ry * std::sin(t);
        px = cosP * ex - sinP * ey + cx;
        py = sinP * ex + cosP * ey + cy;
        const double dex = -rx * std::sin(t), dey = ry * std::cos(t);
        tx = cosP * dex - sinP * dey;
        ty = sinP * dex + cosP * dey;
    };
    double t = t1;
    for (int i = 0; i < segments; ++i) {
        double ax, ay, atx, aty, bx, by, btx, bty;
        point(t, ax, ay, atx, aty);
        point(t + step, bx, by, btx, bty);
        // The last piece ends exactly on the requested point, so rounding cannot leave a gap
        // before the next command.
        if (i == segments - 1) bx = x, by = y;
        path.cubicTo(static_cast<float>(ax + alpha * atx), static_cast<float>(ay + alpha * aty),
                     static_cast<float>(bx - alpha * btx), static_cast<float>(by - alpha * bty),
                     static_cast<float>(bx), static_cast<float>(by));
        t += step;
    }
}

}  // namespace

// The result is a view into the same text and copies nothing.
std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

void Scanner::skipSpace() {
    while (i_ < s_.size() && isSpace(s_[i_])) ++i_;
}

// Takes one comma at most, so in "1,,2" the next number() meets the second comma and fails.
void Scanner::skipSeparator() {
    skipSpace();
    if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        skipSpace();
    }
}

bool Scanner::atEnd() {
    skipSpace();
    return i_ >= s_.size();
}

// Gives '\0' at the end, so callers can compare the result without checking for the end first.
char Scanner::peek() {
    skipSpace();
    return i_ < s_.size() ? s_[i_] : '\0';
}

// White space before the character is skipped even when the character does not match.
bool Scanner::consume(char c) {
    if (peek() != c) return false;
    ++i_;
    return true;
}

// Stops where the grammar does, so numbers may touch: "10-5" reads as 10 and -5, and "1.5.5" as
// 1.5 and .5. On failure the position stays at the start of the number.
bool Scanner::number(double& v) {
    skipSpace();
    // The longest prefix of the grammar [sign] digits [. digits] [e [sign] digits].
    size_t j = i_;
    if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
    size_t digits = 0;
    while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j, ++digits;
    if (j < s_.size() && s_[j] == '.') {
        ++j;
        while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j, ++digits;
    }
    if (digits == 0) return false;
    // The 'e' belongs to the number only if digits follow. In "2em" the number is 2 and "em" is
    // left for parseLength() as the unit.
    if (j < s_.size() && (s_[j] == 'e' || s_[j] == 'E')) {
        size_t k = j + 1;
        if (k < s_.size() && (s_[k] == '+' || s_[k] == '-')) ++k;
        if (k < s_.size() && std::isdigit(static_cast<unsigned char>(s_[k]))) {
            while (k < s_.size() && std::isdigit(static_cast<unsigned char>(s_[k]))) ++k;
            j = k;
        }
    }
    const char* first = s_.data() + i_;
    // std::from_chars does not accept a leading plus sign, so it is stepped over.
    const char* start = first + (*first == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(start, s_.data() + j, v);
    // Also refuses well-formed numbers outside the range of a double, such as 1e999.
    if (ec != std::errc() || end != s_.data() + j || !std::isfinite(v)) return false;
    i_ = j;
    return true;
}

// Reads exactly one character, because arc flags may be written without separators: "0110" is the
// flags 0 and 1 followed by the number 10.
bool Scanner::flag(bool& v) {
    skipSpace();
    if (i_ >= s_.size() || (s_[i_] != '0' && s_[i_] != '1')) return false;
    v = s_[i_++] == '1';
    return true;
}

// Whatever follows the number must be a known unit in either case, or nothing. "12 px" is
// accepted, since the rest is trimmed, and "12 foo" is refused.
std::optional<Length> parseLength(std::string_view text) {
    Scanner s(text);
    Length l;
    if (!s.number(l.value)) return std::nullopt;
    std::string_view unit = trim(s.rest());
    struct UnitName {
        std::string_view name;
        Unit unit;
    };
    static constexpr UnitName kUnits[] = {
        {"", Unit::None}, {"px", Unit::Px}, {"%", Unit::Percent}, {"em", Unit::Em},
        {"ex", Unit::Ex}, {"in", Unit::In}, {"cm", Unit::Cm},     {"mm", Unit::Mm},
        {"pt", Unit::Pt}, {"pc", Unit::Pc},
    };
    for (const UnitName& u : kUnits) {
        if (equalsIgnoreCase(unit, u.name)) {
            l.unit = u.unit;
            return l;
        }
    }
    return std::nullopt;
}

// The reference is the length that 100% stands for, and em is the font size in pixels; the caller
// chooses both. With a reference of 200, 50% gives 100.
double toPixels(const Length& l, double reference, double em) {
    switch (l.unit) {
        case Unit::None:
        case Unit::Px:
            return l.value;
        case Unit::Percent:
            return l.value / 100 * reference;
        case Unit::Em:
            return l.value * em;
        // No font is measured here: an ex counts as half an em.
        case Unit::Ex:
            return l.value * em / 2;
        case Unit::In:
            return l.value * 96;
        case Unit::Cm:
            return l.value * 96 / 2.54;
        case Unit::Mm:
            return l.value * 96 / 25.4;
        // There are 72 points to an inch of 96 pixels, so 72pt gives 96; a pica is 12 points,
        // hence 16 pixels.
        case Unit::Pt:
            return l.value * 96 / 72;
        case Unit::Pc:
            return l.value * 16;
    }
    return l.value;
}

// One bad entry empties the whole list, so the caller cannot tell it from an empty text. Runs of
// spaces and commas count as one separator. The text is cut up first because parseLength() takes
// everything after the number as the unit.
std::vector<Length> parseLengthList(std::string_view text) {
    std::vector<Length> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (isSpace(text[i]) || text[i] == ',')) ++i;
        size_t j = i;
        while (j < text.size() && !isSpace(text[j]) && text[j] != ',') ++j;
        if (j > i) {
            const std::optional<Length> l = parseLength(text.substr(i, j - i));
            if (!l) return {};
            out.push_back(*l);
        }
        i = j;
    }
    return out;
}

// Accepts hex digits, rgb() and rgba(), transparent and the colour keywords. Words that are no
// colour by themselves, such as none or currentColor, are not in the table and give nullopt.
std::optional<Colour> parseColour(std::string_view text) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    if (text.front() == '#') {
        const std::string_view hex = text.substr(1);
        std::vector<int> d;
        for (char c : hex) {
            const int v = hexDigit(c);
            if (v < 0) return std::nullopt;
            d.push_back(v);
        }
        Colour c;
        // Multiplying by 17 doubles the digit: 8 becomes 136, which is 0x88, and f becomes 255. A
        // fourth digit is the alpha, so 8 gives 136 / 255, about 0.53.
        if (d.size() == 3 || d.size() == 4) {
            c.r = static_cast<uint8_t>(d[0] * 17), c.g = static_cast<uint8_t>(d[1] * 17);
            c.b = static_cast<uint8_t>(d[2] * 17);
            if (d.size() == 4) c.alpha = d[3] * 17 / 255.0;
            return c;
        }
        if (d.size() == 6 || d.size() == 8) {
            c.r = static_cast<uint8_t>(d[0] * 16 + d[1]),
            c.g = static_cast<uint8_t>(d[2] * 16 + d[3]);
            c.b = static_cast<uint8_t>(d[4] * 16 + d[5]);
            if (d.size() == 8) c.alpha = (d[6] * 16 + d[7]) / 255.0;
            return c;
        }
        // Any other number of digits is refused.
        return std::nullopt;
    }
    const size_t paren = text.find('(');
    if (paren != std::string_view::npos) {
        const std::string_view fn = trim(text.substr(0, paren));
        if (!equalsIgnoreCase(fn, "rgb") && !equalsIgnoreCase(fn, "rgba")) return std::nullopt;
        // The text is already trimmed, so the bracket must be its very last character. This also
        // keeps the length computed below from wrapping around.
        if (text.back() != ')') return std::nullopt;
        Scanner s(text.substr(paren + 1, text.size() - paren - 2));
        // Alpha stays 1 when three components are given.
        double v[4] = {0, 0, 0, 1};
        int n = 0;
        while (n < 4 && !s.atEnd()) {
            if (!s.number(v[n])) return std::nullopt;
            // Percentages refer to 255 for the colour channels and to 1 for alpha: 50% is 127.5 in
            // the first three places and 0.5 in the fourth.
            if (s.consume('%')) v[n] = n < 3 ? v[n] * 255 / 100 : v[n] / 100;
            ++n;
            s.skipSeparator();
            // Allows both "1, 2, 3, 0.5" and "1 2 3 / 50%".
            s.consume('/');
        }
        // The loop stops after four components, so anything left over, such as a fifth one, is
        // caught here.
        if (n < 3 || !s.atEnd()) return std::nullopt;
        return Colour{clampByte(v[0]), clampByte(v[1]), clampByte(v[2]),
                      std::clamp(v[3], 0.0, 1.0)};
    }
    if (equalsIgnoreCase(text, "transparent")) return Colour{0, 0, 0, 0};
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto found =
        std::lower_bound(std::begin(kNamedColours), std::end(kNamedColours), lower,
                         [](const NamedColour& a, const std::string& b) { return a.name < b; });
    // The search finds the first name that is not less than the text, which need not be equal:
    // "redd" lands on "rosybrown".
    if (found == std::end(kNamedColours) || found->name != lower) return std::nullopt;
    // The casts keep the low byte: 0xff7f50 shifted by 8 is 0xff7f, which leaves 0x7f for green.
    return Colour{static_cast<uint8_t>(found->rgb >> 16), static_cast<uint8_t>(found->rgb >> 8),
                  static_cast<uint8_t>(found->rgb), 1};
}

// An empty text gives the identity. One unknown function or wrong argument count refuses the whole
// list, so no partly built matrix is returned.
std::optional<Matrix> parseTransform(std::string_view text) {
    Matrix m = identityMatrix();
    Scanner s(text);
    while (!s.atEnd()) {
        s.skipSeparator();
        if (s.atEnd()) break;
        const std::string_view rest = s.rest();
        const size_t open = rest.find('(');
        if (open == std::string_view::npos) return std::nullopt;
        const std::string_view name = trim(rest.substr(0, open));
        Scanner args(rest.substr(open + 1));
        double v[6];
        int n = 0;
        // At the end of the text peek() gives '\0', so the loop goes on to number(), which fails.
        // After six arguments it stops, and a seventh makes the check for the bracket fail.
        while (n < 6 && args.peek() != ')') {
            if (!args.number(v[n++])) return std::nullopt;
            args.skipSeparator();
        }
        if (!args.consume(')')) return std::nullopt;
        // The name, the opening bracket and what args has read: for "scale(2)" that is 5 + 1 + 2 =
        // 8, the whole function.
        const size_t used = open + 1 + args.position();
        s = Scanner(rest.substr(used));
        Matrix t = identityMatrix();
        const double rad = std::numbers::pi / 180;
        if (name == "matrix" && n == 6) {
            // SVG lists the six values column by column while Matrix takes them row by row, which
            // is why v[2] comes second.
            t = Matrix{static_cast<float>(v[0]),
                       static_cast<float>(v[2]),
                       static_cast<float>(v[4]),
                       static_cast<float>(v[1]),
                       static_cast<float>(v[3]),
                       static_cast<float>(v[5]),
                       0,
                       0,
                       1};
        } else if (name == "translate" && (n == 1 || n == 2)) {
            t.e13 = static_cast<float>(v[0]);
            // A missing second value means 0 for translate, but for scale it repeats the first.
            t.e23 = static_cast<float>(n == 2 ? v[1] : 0);
        } else if (name == "scale" && (n == 1 || n == 2)) {
            t.e11 = static_cast<float>(v[0]);
            t.e22 = static_cast<float>(n == 2 ? v[1] : v[0]);
        } else if (name == "rotate" && (n == 1 || n == 3)) {
            const double c = std::cos(v[0] * rad), sn = std::sin(v[0] * rad);
            const double cx = n == 3 ? v[1] : 0, cy = n == 3 ? v[2] : 0;
            // The rotation about (cx, cy) in one matrix. For rotate(90 10 0) the offsets are 10
            // and -10, and the centre (10, 0) maps to 10 and 10 - 10 = 0, so it stays in place.
            t = Matrix{static_cast<float>(c),
                       static_cast<float>(-sn),
                       static_cast<float>(cx - c * cx + sn * cy),
                       static_cast<float>(sn),
                       static_cast<float>(c),
                       static_cast<float>(cy - sn * cx - c * cy),
                       0,
                       0,
                       1};
        } else if (name == "skewX" && n == 1) {
            t.e12 = static_cast<float>(std::tan(v[0] * rad));
        } else if (name == "skewY" && n == 1) {
            t.e21 = static_cast<float>(std::tan(v[0] * rad));
        } else {
            return std::nullopt;
        }
        // The new function is the second operand, which keeps the written order. Swapping the
        // operands would change the result, since a translation and a scale do not commute.
        m = multiply(m, t);
    }
    // The numbers are finite as doubles, but narrowing to float and multiplying can still
    // overflow.
    if (!isFinite(m)) return std::nullopt;
    return m;
}

// Appends to path as it reads. At the first error it returns and leaves the commands before it in
// place; there is no error result.
void parsePathData(std::string_view d, Path& path) {
    Scanner s(d);
    // The current point and the start of the subpath, both absolute. They are kept as doubles so
    // that long runs of relative commands do not pile up float rounding.
    double x = 0, y = 0, startX = 0, startY = 0;
    // The last control point of a curve, for the smooth forms (S, T).
    double lastCx = 0, lastCy = 0;
    char last = 0, command = 0;
    // Whether the current subpath has had its moveTo. After Z it has not, and the next drawing
    // command begins a new one through ensureStart(): in "M0 0H10V10ZL5 5" the last line runs from
    // (0, 0) to (5, 5).
    bool open = false;
    const auto ensureStart = [&] {
        if (!open) {
            path.moveTo(static_cast<float>(x), static_cast<float>(y));
            open = true;
        }
    };
    const auto f = [](double v) { return static_cast<float>(v); };
    while (!s.atEnd()) {
        const char c = s.peek();
        // Without a new letter the previous command repeats, so "L1 1 2 2" draws two lines.
        if (std::isalpha(static_cast<unsigned char>(c))) {
            command = c;
            s.consume(c);
        } else if (command == 0) {
            return;
        }
        const bool rel = std::islower(static_cast<unsigned char>(command));
        // The base added to coordinates: the current point for lower case letters, the origin for
        // upper case ones.
        const double ox = rel ? x : 0, oy = rel ? y : 0;
        double v[7];
        // Reads n numbers into v. The cases call it before they draw, so a command with missing
        // numbers adds nothing to the path.
        const auto read = [&](int n) {
            for (int k = 0; k < n; ++k) {
                if (!s.number(v[k])) return false;
                s.skipSeparator();
            }
            return true;
        };
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        switch (upper) {
            case 'M':
                if (!read(2)) return;
                x = startX = ox + v[0], y = startY = oy + v[1];
                path.moveTo(f(x), f(y));
                open = true;
                command = rel ? 'l' : 'L';  // further pairs are lines
                last = 'M';
                continue;
            case 'Z':
                if (open) path.close();
                open = false;
                // Closing returns the current point to the start of the subpath, from which a
                // following relative command is measured.
                x = startX, y = startY;
                last = 'Z';
                command = 0;
                // A command letter must follow.
                if (!s.atEnd() && !std::isalpha(static_cast<unsigned char>(s.peek()))) return;
                continue;
            case 'L':
                if (!read(2)) return;
                ensureStart();
                x = ox + v[0], y = oy + v[1];
                path.lineTo(f(x), f(y));
                break;
            case 'H':
                if (!read(1)) return;
                ensureStart();
                x = ox + v[0];
                path.lineTo(f(x), f(y));
                break;
            case 'V':
                if (!read(1)) return;
                ensureStart();
                y = (rel ? y : 0) + v[0];
                path.lineTo(f(x), f(y));
                break;
            case 'C':
                if (!read(6)) return;
                ensureStart();
                path.cubicTo(f(ox + v[0]), f(oy + v[1]), f(ox + v[2]), f(oy + v[3]), f(ox + v[4]),
                             f(oy + v[5]));
                // The second control point is kept in absolute form, for a following S to mirror.
                lastCx = ox + v[2], lastCy = oy + v[3];
                x = ox + v[4], y = oy + v[5];
                break;
            case 'S': {
                if (!read(4)) return;
                ensureStart();
                // The first control point mirrors the previous one about the current point: with
                // (8, 0) before and the pen at (10, 0) it is (12, 0). After anything but C or S it
                // is the current point itself.
                const bool smooth = last == 'C' || last == 'S';
                const double c1x = smooth ? 2 * x - lastCx : x, c1y = smooth ? 2 * y - lastCy : y;
                path.cubicTo(f(c1x), f(c1y), f(ox + v[0]), f(oy + v[1]), f(ox + v[2]),
                             f(oy + v[3]));
                lastCx = ox + v[0], lastCy = oy + v[1];
                x = ox + v[2], y = oy + v[3];
                break;
            }
            case 'Q':
            case 'T': {
                double qx, qy, ex, ey;
                if (upper == 'Q') {
                    if (!read(4)) return;
                    qx = ox + v[0], qy = oy + v[1], ex = ox + v[2], ey = oy + v[3];
                } else {
                    if (!read(2)) return;
                    const bool smooth = last == 'Q' || last == 'T';
                    qx = smooth ? 2 * x - lastCx : x, qy = smooth ? 2 * y - lastCy : y;
                    ex = ox + v[0], ey = oy + v[1];
                }
                ensureStart();
                // The same curve as a cubic: each control point lies two thirds of the way from an
                // end to the quadratic one. From (0, 0) to (6, 0) with (3, 3) they are (2, 2) and
                // (4, 2).
                path.cubicTo(f(x + 2.0 / 3 * (qx - x)), f(y + 2.0 / 3 * (qy - y)),
                             f(ex + 2.0 / 3 * (qx - ex)), f(ey + 2.0 / 3 * (qy - ey)), f(ex),
                             f(ey));
                // Keeps the quadratic control point and not the cubic ones, because T mirrors the
                // former.
                lastCx = qx, lastCy = qy;
                x = ex, y = ey;
                break;
            }
            case 'A': {
                double rx, ry, angle;
                bool large = false, sweep = false;
                if (!s.number(rx)) return;
                s.skipSeparator();
                if (!s.number(ry)) return;
                s.skipSeparator();
                if (!s.number(angle)) return;
                s.skipSeparator();
                // The flags need flag(): number() would read "01" as a single value.
                if (!s.flag(large)) return;
                s.skipSeparator();
                if (!s.flag(sweep)) return;
                s.skipSeparator();
                if (!read(2)) return;
                ensureStart();
                // Needs the old current point as the start of the arc, so x and y are updated
                // afterwards.
                appendArc(path, x, y, rx, ry, angle, large, sweep, ox + v[0], oy + v[1]);
                x = ox + v[0], y = oy + v[1];
                break;
            }
            default:
                return;
        }
        // Lets the next S or T see whether it follows a curve of its own kind.
        last = upper;
    }
}

// Stops at the first thing that is not a number and keeps those before it: "1 2 x 3" gives 1 and
// 2, where parseLengthList() would return nothing.
std::vector<double> parseNumberList(std::string_view text) {
    std::vector<double> out;
    Scanner s(text);
    double v;
    while (!s.atEnd()) {
        if (!s.number(v)) break;
        out.push_back(v);
        s.skipSeparator();
    }
    return out;
}

}  // namespace tvg::detail::svg
