// The font catalogue and font files of the font service, kept in the font
// cache folder: the catalogue for a week, each font file until the cache is
// removed. Nothing is held between calls; calls may run at once.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "studio/src/fonts/family.h"
#include "studio/src/fonts/transfer.h"
#include "studio/src/library/result.h"

namespace orvane_studio::fonts {

// The cached catalogue while it is younger than 7 days, else a fresh one
// (cached for the next calls); when fetching fails, the cached one of any age,
// else the fetch's error.
library::Result<std::vector<FontFamily>> catalogue(const FontService& service);

// The cached TrueType file of one variant, downloaded when nothing is at its
// path. The file's address from the style sheet is used only when it has the
// CSS endpoint's scheme and no control character.
library::Result<std::filesystem::path> font_file(const FontService& service,
                                                 std::string_view family, std::string_view variant);

// The variant's file copied into the project as "assets/fonts/<file name>"
// unless something is there already; answers that relative path.
library::Result<std::string> install(const FontService& service,
                                     const std::filesystem::path& project_dir,
                                     std::string_view family, std::string_view variant);

}  // namespace orvane_studio::fonts
