// The studio's side of the C interface's texts: a C text ends at its first NUL
// byte, so a studio text holding one cannot be passed on without silently
// losing its tail. Loads report it; lookups treat such a text as not found.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane_studio::engine {

// "nul byte found in provided data at position: " and the decimal byte position
// of the first NUL byte of `text`; none when the text has no NUL byte.
std::optional<std::string> nul_byte_error(std::string_view text);

}  // namespace orvane_studio::engine
