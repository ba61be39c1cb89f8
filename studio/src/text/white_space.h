// White space and characters of UTF-8 texts, counted in Unicode code points:
// a name typed with a no-break space or an ideographic space around it is
// trimmed as one typed with blanks.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvane_studio::text {

// True for the code points of Unicode's White_Space property (tab, line feed,
// blank, no-break space, the em and en spaces, line and paragraph separators,
// the ideographic space and the others).
bool is_white_space(char32_t c);

// `text` without leading and trailing white space. Ill-formed bytes are
// never white space and stay.
std::string_view trim_white_space(std::string_view text);

// The number of code points of a well-formed UTF-8 text (the bytes that do
// not continue a sequence).
std::size_t code_point_count(std::string_view text);

// The first `count` code points of a well-formed UTF-8 text (all of it when
// it has no more), never cutting a sequence apart.
std::string_view first_code_points(std::string_view text, std::size_t count);

}  // namespace orvane_studio::text
