// The Info.plist of an installed plug-in: written from a fixed template with
// the product's identifier, name, version, vendor, executable and engine
// build (and for AU the audio component that hosts look up), and read back
// one string value at a time by searching the text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "studio/src/export/format.h"
#include "studio/src/export/product.h"

namespace orvane_studio::export_ {

// Where a single-file plug-in keeps its Info.plist: this entry of its payload.
inline constexpr std::string_view kPayloadInfoPlist = ".orvane/Info.plist";

// The text with "&", "<", ">" and the double quote escaped, in this order,
// and the C0 control characters other than tab, line feed and carriage
// return dropped (XML 1.0 cannot hold them, so the plist always parses).
std::string xml(std::string_view text);

// The AU version of a product version: major, minor and patch (missing parts
// 0; parts that are not unsigned 32-bit decimals, an optional "+" allowed,
// also 0), capped at 65535, 255 and 255, packed as major << 16 | minor << 8 |
// patch.
std::uint32_t packed_au_version(std::string_view version);

// The whole Info.plist of the product's bundle in `format`. Never fails.
std::string info_plist(const Product& product, Format format, std::string_view executable,
                       std::string_view engine_build);

// The unescaped text of the first <string> element from the key's first
// occurrence on; none without the key or the element.
std::optional<std::string> plist_value(std::string_view plist, std::string_view key);

// plist_value of an installed plug-in: "Contents/Info.plist" of a bundle, or
// the kPayloadInfoPlist entry of a single file's payload. None for anything
// that cannot be read or is not UTF-8.
std::optional<std::string> plist_string(const std::filesystem::path& bundle, std::string_view key);

}  // namespace orvane_studio::export_
