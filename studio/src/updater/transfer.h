// The updater's HTTP over libcurl: GET of the manifest into memory with a cap,
// and GET of a package into a file as it arrives, reporting each piece. Only
// https, or http to a loopback host, is requested, and redirects are followed
// only to https. A connect limit and a low-speed limit end a stalled transfer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_studio::updater {

struct TransferLimits {
    std::chrono::seconds connect{30};
    // A transfer slower than `low_speed_bytes` per second for `low_speed_time` ends.
    long low_speed_bytes = 1;
    std::chrono::seconds low_speed_time{60};
    // A text (the manifest) must have arrived whole within `text_total`.
    std::chrono::seconds text_total{60};
    // A file (the package) must average at least `min_average_bytes` per
    // second once `average_after` has passed.
    long min_average_bytes = 32 * 1024;
    std::chrono::seconds average_after{60};
};

// The URL parser's text when `url` is no absolute URL ("Bad scheme"), else none.
std::optional<std::string> url_parse_error(const std::string& url);

// Throws updater::Error ("<step>: ...") unless `url` parses and is https, or
// http to a loopback host (127.0.0.0/8, ::1 or localhost).
void check_address(const std::string& url, std::string_view step);

// The value of a Content-Length header: decimal digits only, within 64 bits;
// none for anything else ("+5", "5, 5", "", 2^64).
std::optional<std::uint64_t> content_length(std::string_view value);

struct TextAnswer {
    long status = 0;
    std::string body;
};

// GETs `url` with the extra `headers`; a body longer than `cap` bytes, or one
// not whole within limits.text_total, fails. Transport failures throw
// updater::Error naming `step`.
TextAnswer get_text(const std::string& url, const std::vector<std::string>& headers,
                    std::size_t cap, const TransferLimits& limits, std::string_view step);

// Called with each piece's length and the length the answer announced (none
// when absent or not a plain number).
using OnPiece = std::function<void(std::uint64_t length, std::optional<std::uint64_t> total)>;

// GETs `url` into the open file `fd`, at most `cap` bytes. A status outside
// 200 to 299 fails before any piece is reported; a transfer slower on
// average than limits.min_average_bytes per second fails.
void get_file(const std::string& url, const std::vector<std::string>& headers, int fd,
              std::uint64_t cap, const TransferLimits& limits, std::string_view step,
              const OnPiece& on_piece);

}  // namespace orvane_studio::updater
