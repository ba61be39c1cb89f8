// The records of the font catalogue and of a font file, their JSON forms, and
// the reading of the font service's metadata answer and of the cached list.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "studio/src/library/result.h"

namespace orvane_studio {

namespace fonts {

// The popularity of a family the catalogue ranks with no non-negative integer.
inline constexpr std::uint32_t unranked = 99999;

// One family of the catalogue.
struct FontFamily {
    std::string family;
    std::string category;               // empty when the catalogue gives none
    std::vector<std::string> variants;  // in variant order
    std::uint32_t popularity = unranked;

    friend bool operator==(const FontFamily&, const FontFamily&) = default;
};

// The compact JSON array of the families, keys family, category, variants,
// popularity in this order: the command's answer and "catalogue.json".
std::string catalogue_json(const std::vector<FontFamily>& families);

// The list written by catalogue_json; none when the text is no JSON array or
// an element lacks one of the four keys or has one of another type.
std::optional<std::vector<FontFamily>> read_catalogue_json(std::string_view text);

// The font service's metadata answer: the JSON value from its first "{" (the
// whole text when there is none), its "familyMetadataList" made into
// families, sorted stably by popularity. Errors: the JSON reader's message
// with line and column; "unexpected Google Fonts catalogue".
library::Result<std::vector<FontFamily>> parse_metadata(std::string_view body);

}  // namespace fonts

// A font file as the page enters it into a layout's "fonts" table.
struct FontRef {
    std::string name;  // the font key
    std::string path;  // the file's path as text
};

// {"name":...,"path":...}
std::string font_ref_json(const FontRef& ref);

}  // namespace orvane_studio
