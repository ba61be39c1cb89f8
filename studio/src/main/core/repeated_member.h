// Finding a repeated member in a JSON text: the parsed value keeps only the
// last of two equal keys, so a repeat is seen only while reading the text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane_studio {

// The first member name that appears twice directly inside an object that is
// the value of the top-level member `key` of the JSON object `text`. None
// when there is none, when `key` holds no object, or when the text is not
// JSON (the parse reports that on its own).
std::optional<std::string> repeated_member(std::string_view text, std::string_view key);

}  // namespace orvane_studio
