// Paths as texts: a path as the studio shows it, and the guard that keeps a
// text holding a NUL byte away from every system call (a C path ends at its
// first NUL byte, so the call would reach another file than the one named).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane_studio {

// The path as displayed: its bytes as UTF-8, every ill-formed sequence
// replaced by U+FFFD.
std::string display_path(const std::filesystem::path& path);

// True when the text holds a NUL byte.
bool holds_nul(std::string_view text);

// The system's "Invalid argument (os error 22)" when the path holds a NUL
// byte, else none. Call it before handing an outside path to the system.
std::optional<std::string> nul_path_error(const std::filesystem::path& path);

}  // namespace orvane_studio
