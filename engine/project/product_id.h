// The product id of a project names files ("<id>.json" in the live-link
// folder) and travels in the plug-in's greeting to the studio, so only ids
// that can do neither harm are used: the studio refuses any other id, and the
// plug-in treats one as "no live link".
#pragma once

#include <cstddef>
#include <string_view>

namespace orvane {

inline constexpr std::size_t kMaxProductIdBytes = 200;

// True for 1 to 200 bytes of ASCII letters, digits, '.', '-' and '_' that
// begin with a letter or digit and hold no "..".
bool isSafeProductId(std::string_view id);

}  // namespace orvane
