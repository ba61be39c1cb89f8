// UTF-8 checks and cuts for texts that cross into fixed-size host buffers and
// into file names.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvane::plugin {

// The longest prefix of `text` of at most `maxBytes` bytes that does not end
// inside a multi-byte sequence.
std::size_t utf8Prefix(std::string_view text, std::size_t maxBytes);

// Copies `text` into `out` (room for `capacity` bytes), cut at a UTF-8
// boundary to at most capacity - 1 bytes and zero-terminated. False, with
// nothing written, when `out` is null or `capacity` is 0.
bool copyText(std::string_view text, char* out, std::size_t capacity);

}  // namespace orvane::plugin
