// The font cache folder and the one way files are written into it.
#pragma once

#include <filesystem>
#include <string_view>

#include "studio/src/library/result.h"

namespace orvane_studio::fonts {

// "Orvane/GoogleFonts" in the user's cache folder, else in the per-user
// temporary folder. Creates nothing.
std::filesystem::path cache_dir();

// Writes `bytes` to `target` through a temporary file beside it, named after
// the target with a part of its own and the extension "download", so that
// writes of one target at once never share a temporary file. Creates the
// missing parent folders. On failure the temporary file is removed and the
// target is as it was; the error is the failed step's system error text.
library::Failure write_atomic(const std::filesystem::path& target, std::string_view bytes);

// Moves `from` to `target` only when nothing is at `target`: true when it
// moved, false when `target` was taken (and `from` is removed). Errors are
// the system's text.
library::Result<bool> move_unless_taken(const std::filesystem::path& from,
                                        const std::filesystem::path& target);

// A unique temporary name for `target` in its folder, ending ".download".
std::filesystem::path download_name(const std::filesystem::path& target);

}  // namespace orvane_studio::fonts
