// The value readers with which every builder of the renderer reads the layout document, and
// the layout error: a ProjectError whose text is "<json path>: <message>".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/project/project.h"

namespace orvane::gui {

// Straight-alpha colour.
struct Color {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;
};

// Throws ProjectError(path + ": " + message).
[[noreturn]] void fail(const std::string& path, const std::string& message);

// `path` is the JSON path of the object that holds `key`. An absent key, or a holder that is
// not an object, gives the default; a present key of the wrong type (null included) fails at
// path + "." + key.
float num(const Json& json, const char* key, float fallback, const std::string& path);
bool flag(const Json& json, const char* key, bool fallback, const std::string& path);
std::string str(const Json& json, const char* key, const std::string& fallback,
                const std::string& path);

// An array of exactly `count` numbers (true and false count as 1 and 0); anything else fails
// at `path` with `message`.
std::vector<float> numbers(const Json& value, size_t count, const std::string& path,
                           const std::string& message);

// "#rgb", "#rrggbb", "#rrggbbaa", "transparent" or "none".
Color parseColor(const Json& value, const std::string& path);

// Extension of the last component of `file`, without the dot, in lower case.
std::string fileExt(const std::string& file);

}  // namespace orvane::gui
