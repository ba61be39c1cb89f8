/*
 * Searches the view by its length, not as a C string, and reports the first NUL's zero-based
 * position.
 */
#include "studio/cabi/nul_text.h"

namespace orvane_studio::engine {

std::optional<std::string> nul_byte_error(std::string_view text) {
    const std::size_t position = text.find('\0');
    if (position == std::string_view::npos) return std::nullopt;
    return "nul byte found in provided data at position: " + std::to_string(position);
}

}  // namespace orvane_studio::engine
