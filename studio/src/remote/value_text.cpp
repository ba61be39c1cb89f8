/*
 * Turns doubles into fixed-notation text and wraps that text in a newline-ended set command.
 */
#include "studio/src/remote/value_text.h"

#include <charconv>
#include <cmath>

namespace orvane_studio::remote {

std::string value_text(double value) {
    // to_chars can put a minus sign before a NaN, so both signs are answered here.
    if (std::isnan(value)) return "NaN";
    char text[kValueTextCapacity];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, written.ptr);
}

std::string set_line(std::string_view id, double value) {
    std::string line = "set ";
    line.append(id);
    line += ' ';
    line += value_text(value);
    line += '\n';
    return line;
}

}  // namespace orvane_studio::remote
