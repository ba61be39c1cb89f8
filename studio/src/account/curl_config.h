// The transfer configurations the studio writes to curl's standard input
// (curl runs with "-q -K -", so no value is ever on its command line and the
// user's ~/.curlrc is not read). Every value goes through `quoted`; a value
// that cannot be quoted safely makes the whole configuration none, and the
// caller then starts no run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane_studio::account {

// The arguments curl is started with.
std::vector<std::string> curl_arguments();

// `value` in double quotes, backslashes doubled first, then double quotes
// escaped. None when it holds a control character (U+0000 to U+001F): a line
// break would end the line and start an option of the sender's choosing.
std::optional<std::string> quoted(std::string_view value);

// Where the requests of one call go.
struct Endpoint {
    std::string base;   // the service's base address, no trailing slash
    std::string proto;  // curl's "proto" value: "=https", or "=http" for a loopback base
};

// One JSON call. `body_line` is the data-binary value before quoting: the
// compact JSON text, or "@" and the path of the file that holds it.
std::optional<std::string> request_config(const Endpoint& endpoint, std::string_view method,
                                          std::string_view path, std::uint32_t timeout_seconds,
                                          const std::optional<std::string>& token,
                                          const std::optional<std::string>& body_line);

// One batch of PUT uploads: (API path, local file) pairs.
std::optional<std::string> upload_config(
    const Endpoint& endpoint, const std::string& token,
    const std::vector<std::pair<std::string, std::string>>& batch);

// One GET download: the body on standard output, the status on standard
// error; a body announced above `max_size` bytes is refused.
std::optional<std::string> download_config(const Endpoint& endpoint, std::string_view path,
                                           const std::string& token, std::uint64_t max_size);

}  // namespace orvane_studio::account
