// UTF-8 well-formedness for texts that come from outside: file names, host
// and studio texts.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// True when `text` is well-formed UTF-8: no overlong forms, surrogates, code
// points above U+10FFFF or sequences cut short.
bool isValidUtf8(std::string_view text);

// `text` with every ill-formed UTF-8 sequence replaced by U+FFFD, one
// replacement per maximal ill-formed subpart (as the Unicode standard
// recommends, so "\xE2\x82" followed by "A" gives one U+FFFD and "A").
std::string lossyUtf8(std::string_view text);

}  // namespace orvane
