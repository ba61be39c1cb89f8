/*
 * Decodes UTF-8 by the length its lead byte announces, falling back to a single byte where the
 * sequence breaks off, so a reader can step through any text.
 */
#include "studio/src/library/code_points.h"

namespace orvane_studio::library {

// `at` must be less than text.size(), since the lead byte is read unchecked.
CodePoint code_point_at(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const std::size_t size = lead < 0xC2   ? 1
                             : lead < 0xE0 ? 2
                             : lead < 0xF0 ? 3
                             : lead < 0xF5 ? 4
                                           : 1;
    if (size == 1 || at + size > text.size()) return {lead, 1};
    // Keeps the lead's payload bits: C3 A9 has size 2, so 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 is
    // 0xE9.
    char32_t value = lead & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {lead, 1};
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    return {value, size};
}

std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> points;
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint point = code_point_at(text, at);
        points.push_back(point.value);
        at += point.size;
    }
    return points;
}

}  // namespace orvane_studio::library
