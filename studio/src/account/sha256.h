// SHA-256 digests as lower-case hexadecimal text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane_studio::account {

// The digest of `bytes`.
std::string sha256_hex(std::string_view bytes);

// The digest of the file's contents, read in 1 MiB pieces through one
// buffer; none when the file cannot be read, with the error number of the
// failed step in `failure` when it is given.
std::optional<std::string> sha256_file(const std::filesystem::path& file, int* failure = nullptr);

}  // namespace orvane_studio::account
