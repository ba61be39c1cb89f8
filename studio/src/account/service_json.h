// Reading the JSON the online service answers. An answer is untrusted text:
// a nesting deeper than any answer of the service has, or a text whose parsed
// form would take many times its own size, reads as text that is not JSON,
// so a broken or hostile service can neither exhaust the stack of whoever
// walks the value nor make the studio hold far more than it received.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace orvane_studio::account {

// The deepest nesting of arrays and objects an answer may have.
inline constexpr std::size_t max_answer_depth = 64;

// What the parsed value may hold, as a multiple of the text's length (plus a
// small allowance for short texts).
inline constexpr std::size_t max_answer_growth = 16;

// `text` (white space around it allowed; invalid UTF-8 replaced first) as one
// JSON value; null when it is not JSON, nests deeper than max_answer_depth or
// would take more than max_answer_growth times its length.
nlohmann::json parse_answer(std::string_view text);

}  // namespace orvane_studio::account
