/*
 * Turns data: URLs into bytes and bytes into data: URLs, and rewrites pictures as PNG. A URL is
 * split at its first comma; the part before it decides whether the body goes through the base64 or
 * the percent decoder, and a failure in either refuses the whole URL, so no caller gets partial
 * bytes. A picture is rewritten by decoding it and encoding the result, so only what the decoded
 * image holds reaches the output. The functions share no mutable state and need no order of calls.
 */
#include "gui/vg/embedded_images.h"

#include "gui/vg/image_codecs.h"

namespace tvg::detail {

namespace {

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    // The URL-safe characters '-' and '_' count the same as '+' and '/', even when one text mixes
    // both alphabets.
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Base64 with blanks and line breaks skipped, up to optional padding; nullopt for other
// characters.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int count = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] != '='; ++i) {
        if (isBlank(text[i])) continue;
        const int v = base64Value(text[i]);
        if (v < 0) return std::nullopt;
        // Four characters fill 24 bits, which leave as three bytes: "TWFu" has the values 19, 22,
        // 5 and 46, which make 0x4d616e and so 4d 61 6e.
        bits = (bits << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            out.push_back(static_cast<uint8_t>(bits >> 16));
            out.push_back(static_cast<uint8_t>(bits >> 8));
            out.push_back(static_cast<uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    // Once a '=' is seen only more of them or blanks may follow. Their number does not matter:
    // "TWE" and "TWE=" give the same two bytes.
    for (; i < text.size(); ++i)
        if (text[i] != '=' && !isBlank(text[i])) return std::nullopt;
    // Three characters left over carry 18 bits, two bytes and 2 spare bits that the shift drops.
    // Two carry 12 bits, one byte and 4 spare. A single one has only 6 bits, less than a byte, so
    // the text is refused.
    if (count == 3) {
        out.push_back(static_cast<uint8_t>(bits >> 10));
        out.push_back(static_cast<uint8_t>(bits >> 2));
    } else if (count == 2) {
        out.push_back(static_cast<uint8_t>(bits >> 4));
    } else if (count == 1) {
        return std::nullopt;
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: in "a%4" the escape starts at 1, and 1 + 2 reaches
        // the size 3, so it is refused before anything is read past the end.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::optional<std::vector<uint8_t>> dataUrlBytes(std::string_view url) {
    if (url.substr(0, 5) != "data:") return std::nullopt;
    const size_t comma = url.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view header = url.substr(5, comma - 5);
    const std::string_view body = url.substr(comma + 1);
    // The marker has to end the header; a media type or parameters before it are ignored.
    const bool base64 = header.size() >= 7 && header.substr(header.size() - 7) == ";base64";
    if (base64) return decodeBase64(body);
    const std::optional<std::string> text = percentDecoded(body);
    if (!text) return std::nullopt;
    return std::vector<uint8_t>(text->begin(), text->end());
}

std::string dataUrl(std::string_view mime, const std::vector<uint8_t>& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "data:";
    out.append(mime);
    out += ";base64,";
    // Each started group of three bytes takes four characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v =
            (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        for (int k = 18; k >= 0; k -= 6) out += kDigits[(v >> k) & 63];
    }
    // One or two bytes remain, padded with zero bits. The single byte 0x4d makes v 0x4d0000, whose
    // first two digits are 19 and 16, so the output ends in "TQ==".
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const uint32_t v = (uint32_t{bytes[i]} << 16) | (two ? uint32_t{bytes[i + 1]} << 8 : 0);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += two ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool looksLikeSvg(const std::vector<uint8_t>& bytes) {
    if (bytes.size() >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b) return true;
    // The first byte that is not blank decides alone; empty or all-blank data is not SVG.
    for (uint8_t b : bytes) {
        if (isBlank(static_cast<char>(b))) continue;
        return b == '<' || b == 0xef;  // markup, perhaps after a UTF-8 byte order mark
    }
    return false;
}

std::optional<std::vector<uint8_t>> sanitisedImage(const std::vector<uint8_t>& bytes) {
    const std::optional<PixelImage> image = decodeImage(bytes.data(), bytes.size());
    if (!image) return std::nullopt;
    return encodePng(*image);
}

}  // namespace tvg::detail
