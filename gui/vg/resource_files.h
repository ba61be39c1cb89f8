// Files named inside a picture (an SVG's image, a Lottie asset) are outside input, like every
// other file a project names: a received project must not make the layer read any file on the
// machine, hang on a pipe or device, or read without bound. The rule is the project's own:
// relative names that stay inside the folder once normalised and once symbolic links are
// followed, naming regular files no larger than a cap.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvg::detail {

// Files referenced by pictures, and picture files themselves, are read up to this size.
constexpr uint64_t kMaxResourceBytes = uint64_t{64} << 20;

// The path of `name` inside `folder`; nullopt when the name is empty, holds a NUL, is absolute,
// leads outside the folder (".." or a link) or names no file.
std::optional<std::filesystem::path> resourcePath(const std::string& folder, std::string_view name);

// The whole file when it is a regular file of at most maxBytes. The file is opened without
// blocking and checked after opening, so a pipe or device put in its place is never read.
std::optional<std::vector<uint8_t>> readRegularFile(const std::filesystem::path& path,
                                                    uint64_t maxBytes = kMaxResourceBytes);

// Both: a file named inside a picture, read under the rule.
std::optional<std::vector<uint8_t>> readResource(const std::string& folder, std::string_view name);

}  // namespace tvg::detail
