// Reading what curl prints: the body, a line break and the HTTP status.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_studio::account {

// An HTTP answer: its status (never 0) and its body as JSON (null when the
// body is empty or not JSON).
struct Reply {
    std::uint16_t status = 0;
    nlohmann::json body;
};

// A status text with white space around it: an optional "+", then decimal
// digits only, 1 to 65535. None for anything else, 0 ("000") included.
std::optional<std::uint16_t> read_status(std::string_view text);

// The output of one JSON call, split at its last line break, its body read
// by parse_answer. None (offline) when the status cannot be read.
std::optional<Reply> parse_reply(std::string_view output);

// The lines of an upload run, each without white space at its ends.
std::vector<std::string_view> output_lines(std::string_view output);

}  // namespace orvane_studio::account
