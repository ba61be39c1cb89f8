// Adding an outside file to a project: a copy in the project's assets folder
// under a free name, which the project then refers to.
#pragma once

#include <filesystem>
#include <string>

#include "studio/src/library/result.h"

namespace orvane_studio::library {

// Copies `source` (a regular file of at most 1 GiB) into <dir>/assets (made
// when missing; refused when it is a link: project_folder) and answers
// "assets/" + the stored name: the source's own name when it is free, else
// stem + "-" + n + extension (Logo.png, Logo-2.png; README, README-2; .hidden,
// -2.hidden). Fails with "invalid file name" before anything is made when the
// source's last component is missing, "." or ".." or not UTF-8; else with the
// system's text.
Result<std::string> import_asset(const std::filesystem::path& dir,
                                 const std::filesystem::path& source);

}  // namespace orvane_studio::library
