// UTF-8 checks for texts that come from file names.
#pragma once

#include <string>
#include <string_view>

namespace orvane_studio::decode {

// `text` with every ill-formed UTF-8 sequence replaced by U+FFFD, one
// replacement per maximal ill-formed subpart (as the Unicode standard
// recommends, so "\xE2\x82" followed by "A" gives one U+FFFD and "A").
std::string lossy_utf8(std::string_view text);

// True when `text` is well-formed UTF-8.
bool valid_utf8(std::string_view text);

}  // namespace orvane_studio::decode
