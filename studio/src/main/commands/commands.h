// The command bodies of this module, entered into the table with their keys.
#pragma once

#include <filesystem>
#include <string>

#include "studio/src/main/commands/app_commands.h"
#include "studio/src/main/commands/online.h"
#include "studio/src/main/core/table.h"

namespace orvane_studio {

// The fourteen preview and engine commands and load_audio_file.
void add_preview_commands(CommandTable& table);

// Every command the studio answers, the online ones through `online`.
CommandTable command_table(std::shared_ptr<OnlineServices> online,
                           std::shared_ptr<AppServices> app = std::make_shared<AppServices>());

// The projects folder that app_info reports, as text.
std::string projects_dir_text();

}  // namespace orvane_studio
