#include "gui/vg/embedded_images.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "gui/vg/picture_loader.h"

namespace tvg::detail {

namespace {

// Image files are read whole (a JPEG's frame header may follow long metadata) up to this bound.
constexpr std::streamsize kMaxImageBytes = std::streamsize{64} << 20;

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

// Decodes base64, skipping blanks and line breaks; stops at padding or anything else.
std::vector<uint8_t> decodeBase64(std::string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        const int v = base64Value(c);
        if (v < 0) break;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            out.push_back(static_cast<uint8_t>(bits >> 16));
            out.push_back(static_cast<uint8_t>(bits >> 8));
            out.push_back(static_cast<uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    if (count == 3) {
        out.push_back(static_cast<uint8_t>(bits >> 10));
        out.push_back(static_cast<uint8_t>(bits >> 2));
    } else if (count == 2) {
        out.push_back(static_cast<uint8_t>(bits >> 4));
    }
    return out;
}

bool looksLikeMarkup(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) {
        if (b == ' ' || b == '\n' || b == '\r' || b == '\t') continue;
        return b == '<';
    }
    return false;
}

bool bytesAllowed(const std::vector<uint8_t>& bytes) {
    if (bytes.empty() || looksLikeMarkup(bytes)) return true;
    if (bytes.size() > INT_MAX) return false;
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels))
        return false;
    return pictureSizeAllowed(static_cast<uint64_t>(w), static_cast<uint64_t>(h));
}

}  // namespace

bool embeddedImageAllowed(std::string_view reference, const std::string& resourceDir) {
    if (reference.substr(0, 5) == "data:") {
        const size_t comma = reference.find(',');
        if (comma == std::string_view::npos) return true;
        const std::string_view header = reference.substr(0, comma);
        if (header.find(";base64") == std::string_view::npos) {
            // Percent-encoded data: only markup is small enough to be written that way.
            return header.find("svg") != std::string_view::npos;
        }
        return bytesAllowed(decodeBase64(reference.substr(comma + 1)));
    }
    if (resourceDir.empty() || reference.empty() || reference.front() == '#' ||
        reference.front() == '/' || reference.find(':') != std::string_view::npos)
        return true;
    std::ifstream in(std::filesystem::path(resourceDir) / std::filesystem::path(reference),
                     std::ios::binary | std::ios::ate);
    if (!in) return true;
    const std::streamsize size = std::min<std::streamsize>(in.tellg(), kMaxImageBytes);
    if (size <= 0) return true;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytesAllowed(bytes);
}

bool svgImagesAllowed(std::string_view markup, const std::string& resourceDir) {
    size_t at = 0;
    while ((at = markup.find("href", at)) != std::string_view::npos) {
        at += 4;
        size_t p = at;
        while (p < markup.size() &&
               (markup[p] == ' ' || markup[p] == '\t' || markup[p] == '\n' || markup[p] == '\r'))
            ++p;
        if (p >= markup.size() || markup[p] != '=') continue;
        ++p;
        while (p < markup.size() &&
               (markup[p] == ' ' || markup[p] == '\t' || markup[p] == '\n' || markup[p] == '\r'))
            ++p;
        if (p >= markup.size() || (markup[p] != '"' && markup[p] != '\'')) continue;
        const char quote = markup[p];
        const size_t end = markup.find(quote, p + 1);
        if (end == std::string_view::npos) return true;  // unterminated: the parser refuses it
        if (!embeddedImageAllowed(markup.substr(p + 1, end - p - 1), resourceDir)) return false;
        at = end + 1;
    }
    return true;
}

}  // namespace tvg::detail
