// SHA-256 of files read in 1 MiB pieces, never held whole.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "studio/src/library/result.h"

namespace orvane_studio::publish {

inline constexpr std::size_t chunk_size = std::size_t{1} << 20;

// Reads the open file `fd` to its end in 1 MiB pieces, handing each to
// `each`, which answers 0 or an error number that ends the reading. 0 at the
// end, else the error number.
int read_chunks(int fd, const std::function<int(std::string_view)>& each);

// 64 lower-case hexadecimal digits; "PATH: " and the system's text when the
// file cannot be opened, the system's text alone when reading fails.
library::Result<std::string> sha256_file(const std::filesystem::path& path);

// The same for bytes in memory.
std::string sha256_of(std::string_view bytes);

}  // namespace orvane_studio::publish
