// The value syntaxes of SVG attributes and properties: numbers, lengths, colours, transforms and
// path data.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "gui/vg/path.h"
#include "gui/vg/vector_graphics.h"

namespace tvg::detail::svg {

// A cursor over a value: numbers in SVG's compact syntax ("10-5.5.5" is 10, -5.5, .5).
class Scanner {
public:
    explicit Scanner(std::string_view text) : s_(text) {}
    void skipSpace();
    // Spaces and at most one comma.
    void skipSeparator();
    bool atEnd();
    bool number(double& v);
    // An arc flag: a single 0 or 1, which needs no separator after it.
    bool flag(bool& v);
    bool consume(char c);
    char peek();
    std::string_view rest() const { return s_.substr(i_); }
    size_t position() const { return i_; }

private:
    std::string_view s_;
    size_t i_ = 0;
};

enum class Unit : uint8_t { None, Px, Percent, Em, Ex, In, Cm, Mm, Pt, Pc };

struct Length {
    double value = 0;
    Unit unit = Unit::None;
};

std::optional<Length> parseLength(std::string_view text);
// Pixels; percentages of `reference`; em and ex of a font of `em` pixels (an ex is half an em).
double toPixels(const Length& l, double reference, double em);
// Whitespace- or comma-separated lengths ("5 2.5%, 3").
std::vector<Length> parseLengthList(std::string_view text);

struct Colour {
    uint8_t r = 0, g = 0, b = 0;
    double alpha = 1;
};
// #rgb, #rgba, #rrggbb, #rrggbbaa, rgb(), rgba() (numbers or percentages), the CSS colour names
// and "transparent". currentColor is the caller's business.
std::optional<Colour> parseColour(std::string_view text);

// The transform list of a transform attribute; nullopt for a malformed list (the element is then
// drawn untransformed).
std::optional<Matrix> parseTransform(std::string_view text);

// Path data into a path; drawing stops at the first error, keeping what came before it.
void parsePathData(std::string_view d, Path& path);

// Points of polyline and polygon.
std::vector<double> parseNumberList(std::string_view text);

std::string_view trim(std::string_view text);

}  // namespace tvg::detail::svg
