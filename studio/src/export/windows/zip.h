// A folder as a zip archive, as a user's unzip tool expects it: the folder
// itself as the single top entry, "/" between names, an entry for every
// folder, UTF-8 names marked as such, and each entry's Unix mode kept.
#pragma once

#include <filesystem>

#include "studio/src/library/result.h"

namespace orvane_studio::export_ {

// Writes `folder` to `zip_path`, replacing a file there. Regular files and
// folders are stored, in name order; links and special files are left out.
// Errors: "zip: " and the archive library's text when the archive cannot be
// created or a file cannot be added; "zip failed: " and its text when writing
// or closing it fails (nothing is left at `zip_path` then).
library::Failure zip_dir(const std::filesystem::path& folder,
                         const std::filesystem::path& zip_path);

}  // namespace orvane_studio::export_
