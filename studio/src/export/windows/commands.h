// The command "export_windows" {dir, dest}: the Windows export on the blocking
// pool, answering the zip's path.
#pragma once

#include <filesystem>
#include <functional>

#include "studio/src/export/windows/stage_packs.h"
#include "studio/src/main/core/table.h"

namespace orvane_studio::export_ {

// Enters the command; `packs` and `shells` are asked at each call.
void add_windows_export_command(
    CommandTable& table, std::function<PackSource()> packs = studio_packs,
    std::function<std::filesystem::path()> shells = [] { return shell_win_dir(); });

}  // namespace orvane_studio::export_
