/*
 * Turns a font family and a variant name into the texts and the sort key that stand for them
 * elsewhere: layout key, file name, query value, and italic flag with weight. The functions work
 * on their arguments alone and share no state. variant_key and font_key strip the trailing "i"
 * characters through one helper, so both read "300ii" as weight 300, italic.
 */
#include "studio/src/fonts/names.h"

#include "studio/src/library/code_points.h"

namespace orvane_studio::fonts {
namespace {

bool ascii_alnum(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string_view without_trailing_i(std::string_view variant) {
    while (!variant.empty() && variant.back() == 'i') variant.remove_suffix(1);
    return variant;
}

}  // namespace

VariantKey variant_key(std::string_view variant) {
    VariantKey key;
    key.italic = !variant.empty() && variant.back() == 'i';
    std::string_view digits = without_trailing_i(variant);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return key;
    std::uint64_t weight = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return key;
        weight = weight * 10 + static_cast<std::uint64_t>(c - '0');
        // Checking after each digit keeps the 64-bit sum from overflowing on long input.
        // key.weight is set only after the loop, so "9999999999" returns with the default 400.
        if (weight > UINT32_MAX) return key;
    }
    key.weight = static_cast<std::uint32_t>(weight);
    return key;
}

std::string font_key(std::string_view family, std::string_view variant) {
    if (variant == "regular" || variant == "400") return std::string(family);
    std::string key(family);
    key += ' ';
    if (!variant.empty() && variant.back() == 'i') {
        key += without_trailing_i(variant);
        key += " italic";
    } else {
        key += variant;
    }
    return key;
}

std::string clean_name(std::string_view text) {
    std::string clean;
    for (std::size_t at = 0; at < text.size();) {
        const library::CodePoint c = library::code_point_at(text, at);
        // The cast to char loses nothing, since only ASCII values reach it.
        clean += ascii_alnum(c.value) || c.value == '-' ? static_cast<char>(c.value) : '_';
        at += c.size;
    }
    return clean;
}

std::string font_file_name(std::string_view family, std::string_view variant) {
    return clean_name(family) + "-" + clean_name(variant) + ".ttf";
}

std::string query_family(std::string_view family) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string query;
    for (const char c : family) {
        // Unsigned, so that bytes above 127 give valid indexes into hex: 0xC3 splits into 12 and
        // 3, written "%C3".
        const auto byte = static_cast<unsigned char>(c);
        if (c == ' ') {
            query += '+';
        } else if (ascii_alnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            query += c;
        } else {
            query += '%';
            query += hex[byte >> 4];
            query += hex[byte & 15];
        }
    }
    return query;
}

}  // namespace orvane_studio::fonts
