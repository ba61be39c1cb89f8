#include "plugin/clap/utf8_text.h"

#include <cstring>

namespace orvane::plugin {

std::size_t utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    std::size_t cut = maxBytes;
    // Step back over continuation bytes to the lead byte of the cut sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

bool copyText(std::string_view text, char* out, std::size_t capacity) {
    if (!out || capacity == 0) return false;
    const std::size_t n = utf8Prefix(text, capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return true;
}

}  // namespace orvane::plugin
