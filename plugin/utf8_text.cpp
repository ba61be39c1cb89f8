/*
 * Checks UTF-8 strictly and shortens text without splitting a sequence. The copy into a fixed
 * buffer relies on the prefix search, which looks only at byte patterns and does not validate.
 */
#include "plugin/utf8_text.h"

#include <cstdint>
#include <cstring>

namespace orvane::plugin {
namespace {

// Number of continuation bytes announced by a lead byte; -1 for a byte that
// cannot start a sequence.
int continuationBytes(unsigned char lead) {
    if (lead < 0x80) return 0;
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if ((lead & 0xF0) == 0xE0) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return -1;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = continuationBytes(lead);
        // Fails when the last continuation byte would lie past the end: "ab\xE2\x82" has i = 2,
        // extra = 2 and size 4, and 2 + 2 >= 4.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0))
            return false;
        // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // continuation bytes.
        std::uint32_t code = extra == 0 ? lead : (lead & (0x7Fu >> (extra + 1)));
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Rejects overlong forms and surrogates; two-byte overlongs already fail because leads C0
        // and C1 are refused.
        if (extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) return false;
        if (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

std::size_t utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    std::size_t cut = maxBytes;
    // Step back over continuation bytes to the lead byte of the cut sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

bool copyText(std::string_view text, char* out, std::size_t capacity) {
    if (!out || capacity == 0) return false;
    // One byte is kept for the terminator; shortened text still returns true.
    const std::size_t n = utf8Prefix(text, capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return true;
}

}  // namespace orvane::plugin
