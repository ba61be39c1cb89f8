// The adapter's per-launch secret: random bytes from the kernel, written as
// hexadecimal, and compared in constant time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane_studio {

// 32 bytes from getrandom as 64 lower-case hexadecimal digits. Throws when the
// kernel gives no random bytes.
std::string random_token();

// Equality whose time depends only on the lengths, not on where the texts differ.
bool same_secret(std::string_view a, std::string_view b);

// Writes `text` to `path` with mode 0600, through a temporary file beside it
// and a rename. An error text, or none.
std::optional<std::string> write_private_file(const std::string& path, std::string_view text);

}  // namespace orvane_studio
