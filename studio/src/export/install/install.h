// The local install: each chosen format's shell made into the product's
// plug-in (its executable given the class-name token, the project copied in,
// its Info.plist written, signed) under a temporary name in the format's
// folder, then moved into place over this product's earlier one; the removal
// of all of it; and the live-link switch. Each answers with the status.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "studio/src/export/format.h"
#include "studio/src/export/install/install_target.h"
#include "studio/src/export/install/status.h"

namespace orvane_studio::export_ {

// The class-name token marker in shell executables.
inline constexpr std::string_view kClassNameMarker = "qzqzqzqzqzqzqzqz";

// Installs the project's product in `formats` (in order; one listed twice is
// built twice), removes its plug-ins of the other formats, refreshes the AU
// registry and sets the live link (the project folder when `live`, else
// none). The first failure ends it with its text.
StatusResult install(const std::filesystem::path& project_dir, const std::filesystem::path& shells,
                     const std::vector<Format>& formats, bool live, const InstallTarget& target);

// Removes every plug-in of the product, refreshes the AU registry and clears
// the live link.
StatusResult uninstall(const std::filesystem::path& project_dir,
                       const std::filesystem::path& shells, const InstallTarget& target);

// Switches the product's live link to the project folder, or off; no plug-in
// is touched. A project without an identity leaves the link as it was.
StatusResult live_link(const std::filesystem::path& project_dir,
                       const std::filesystem::path& shells, bool on, const InstallTarget& target);

// Overwrites every marker in `bytes` with `token` (16 characters), left to
// right without overlaps; the number replaced.
std::size_t patch_marker(std::string& bytes, std::string_view token);

}  // namespace orvane_studio::export_
