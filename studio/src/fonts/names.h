// The names of fonts: a variant's key (italic flag and weight), the font key
// under which a project's GUI layout refers to a variant, the file part of a
// name, and the family as it goes into the style-sheet query.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane_studio::fonts {

struct VariantKey {
    bool italic = false;
    std::uint32_t weight = 400;

    // Upright before italic, then by weight ascending.
    friend bool operator<(const VariantKey& a, const VariantKey& b) {
        if (a.italic != b.italic) return !a.italic;
        return a.weight < b.weight;
    }
};

// Italic when the name ends with "i"; the weight is the name without all its
// trailing "i" characters read as an unsigned 32-bit decimal number (one
// leading "+" allowed), 400 when that is empty or no such number.
VariantKey variant_key(std::string_view variant);

// "regular" and "400" give the family alone; an italic variant the family, a
// blank, the weight text and " italic"; any other the family, a blank and the
// variant name.
std::string font_key(std::string_view family, std::string_view variant);

// ASCII letters, digits and "-" kept, every other character (each non-ASCII
// character counted once) replaced by "_".
std::string clean_name(std::string_view text);

// The cached file's name: clean family + "-" + clean variant + ".ttf".
std::string font_file_name(std::string_view family, std::string_view variant);

// The family as a query value: blanks become "+", ASCII letters, digits and
// "-._~" stay, every other byte is percent-encoded, so no character of a
// family can end the value or the query.
std::string query_family(std::string_view family);

}  // namespace orvane_studio::fonts
