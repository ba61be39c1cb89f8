// What the build's table tools share: byte arrays as C++ source and the
// generated file written whole, through a temporary file and a rename, so a
// failed run never leaves half a source behind for the next build.
#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>

namespace orvane_studio {

// Writes `bytes` as the elements of an array initialiser, 24 to a line.
void write_byte_rows(std::ostream& out, const unsigned char* bytes, std::size_t size);

// Replaces `target` with `text`. Throws with the path when it cannot.
void write_generated(const std::filesystem::path& target, const std::string& text);

}  // namespace orvane_studio
