/*
 * Holds layout texts to kMaxTextBytes in two ways: a text read from the document is refused with a
 * layout error, and a text made while running is cut.
 */
#include "gui/layout_limits.h"

namespace orvane::gui {

std::string layoutText(const Json& json, const char* key, const std::string& fallback,
                       const std::string& path) {
    std::string text = str(json, key, fallback, path);
    if (text.size() > kMaxTextBytes)
        fail(path + "." + key, "is " + std::to_string(text.size()) +
                                   " bytes long (a text may hold at most " +
                                   std::to_string(kMaxTextBytes) + " bytes)");
    return text;
}

std::string boundedText(std::string text) {
    if (text.size() <= kMaxTextBytes) return text;
    // text[end] is the first byte left out: with a three-byte character starting at 4095, end goes
    // from 4096 back to 4095.
    size_t end = kMaxTextBytes;
    // Back to the first byte of the character that would be cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    text.resize(end);
    return text;
}

}  // namespace orvane::gui
