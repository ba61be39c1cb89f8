// Images that SVG and Lottie documents carry (data: URLs, or files in the resource folder) are
// decoded by libraries we do not control. The checkers hand them over only after decoding them
// here (bounded, size-checked) and writing them again as a plain PNG, so those libraries never see
// the bytes a file brought, and never open a file themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvg::detail {

// "%2E" and the like decoded; nullopt when an escape is malformed.
std::optional<std::string> percentDecoded(std::string_view text);

// The bytes of a data: URL, base64 or percent-encoded; nullopt when it is malformed.
std::optional<std::vector<uint8_t>> dataUrlBytes(std::string_view url);

// "data:" + mime + ";base64," + the bytes.
std::string dataUrl(std::string_view mime, const std::vector<uint8_t>& bytes);

// Markup (after blanks, "<") or gzip-compressed data: content for the SVG checker.
bool looksLikeSvg(const std::vector<uint8_t>& bytes);

// A PNG or JPEG decoded and written again as a plain PNG; nullopt when it is of another format,
// damaged, or larger than a picture may be.
std::optional<std::vector<uint8_t>> sanitisedImage(const std::vector<uint8_t>& bytes);

}  // namespace tvg::detail
