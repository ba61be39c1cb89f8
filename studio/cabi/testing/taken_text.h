// Test helper: takes over a text returned by the C interface.
#pragma once

#include <optional>
#include <string>

#include "studio/cabi/orvane_cabi.h"

namespace orvane_studio::cabi::testing {

// The text, released with ov_string_free; none for null.
inline std::optional<std::string> take(char* text) {
    if (!text) return std::nullopt;
    std::string copy(text);
    ov_string_free(text);
    return copy;
}

}  // namespace orvane_studio::cabi::testing
