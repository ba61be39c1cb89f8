// Reading UTF-8 text one code point at a time, for the rules that count
// characters (names, stems).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace orvane_studio::library {

struct CodePoint {
    char32_t value = 0;
    std::size_t size = 1;  // bytes
};

// The code point that starts at byte `at`; a byte that starts no well-formed
// sequence stands for itself, one byte long.
CodePoint code_point_at(std::string_view text, std::size_t at);

// Every code point of the text, in order.
std::vector<char32_t> code_points(std::string_view text);

}  // namespace orvane_studio::library
