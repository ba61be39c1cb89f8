/*
 * Trims, counts and cuts UTF-8 text in place. Trimming decodes one code point at a time from
 * either end and tests it with is_white_space; counting and cutting decode nothing and only tell
 * continuation bytes from the rest. The returned views point into the caller's text, which must
 * outlive them.
 */
#include "studio/src/text/white_space.h"

namespace orvane_studio::text {
namespace {

// The code point that starts at `text[at]` and its length in bytes; a lone or
// ill-formed byte reads as U+FFFD of one byte (never white space).
char32_t decode_at(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    length = 1;
    if (lead < 0x80) return lead;
    // The sequence length counted with its lead byte; 0 marks a continuation byte, which cannot
    // start a sequence.
    const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (need == 0 || at + need > text.size()) return 0xFFFD;
    // Keeps the payload bits of the lead byte: for two bytes the mask is 0x7F >> 2 = 0x1F.
    char32_t c = lead & (0x7F >> need);
    for (std::size_t i = 1; i < need; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    length = need;
    return c;
}

// The start of the last code point that ends at `end` (exclusive).
std::size_t start_before(std::string_view text, std::size_t end) {
    // Needs end > 0; the loop goes back over at most four bytes, the longest sequence.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return start;
}

}  // namespace

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0, length = 0;
    while (begin < text.size() && is_white_space(decode_at(text, begin, length))) begin += length;
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t start = start_before(text, end);
        // The code point must end exactly at `end`. In "x \xA0" the step back lands on the blank,
        // whose length 1 stops short of the stray byte, so both stay.
        if (!is_white_space(decode_at(text, start, length)) || start + length != end) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::size_t code_point_count(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::string_view first_code_points(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // Cuts only where a new code point begins, so the sequence before it is whole; a count of
        // 0 stops at the first one.
        if (seen == count) return text.substr(0, i);
        ++seen;
    }
    return text;
}

}  // namespace orvane_studio::text
