// Byte answers of the window's commands on their way to the page. The "ipc"
// message handler carries JSON only, so a command that answers bytes answers
// the page a ticket instead, and the page fetches the bytes on the page's own
// scheme with it. A ticket is random, names one answer, and is good for one
// fetch; the oldest answers the page never fetched go once they hold more
// than a budget of bytes, the newest always stays.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "studio/src/main/core/call.h"

namespace orvane_studio {

// The path under the page's origin at which the page fetches an answer's bytes.
inline constexpr const char* kBytesPath = "/__bytes/";

class ByteAnswers {
public:
    explicit ByteAnswers(std::size_t budget = 128u << 20) : budget_(budget) {}

    // Keeps `bytes` and answers the ticket that takes them.
    std::string put(Bytes bytes);
    // The bytes of `ticket`, which then go; none for a ticket that is unknown,
    // taken before or dropped.
    std::optional<Bytes> take(std::string_view ticket);
    // The answers kept and their bytes.
    std::size_t count() const;
    std::size_t size() const;

private:
    const std::size_t budget_;
    mutable std::mutex lock_;
    std::deque<std::pair<std::string, Bytes>> kept_;
    std::size_t size_ = 0;
};

}  // namespace orvane_studio
