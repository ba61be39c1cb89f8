// The command bodies of this module, entered into the table with their keys.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "studio/src/main/commands/app_commands.h"
#include "studio/src/main/commands/online.h"
#include "studio/src/main/core/table.h"

namespace orvane_studio {

// The fourteen preview and engine commands and load_audio_file.
void add_preview_commands(CommandTable& table);

// The nine GUI preview commands.
void add_gui_commands(CommandTable& table);

// The ten project commands.
void add_project_commands(CommandTable& table);

// The step a GUI animation advances by between frames: the time since the
// last one, at most kLargestFrameStep seconds, so that nothing jumps after a
// pause.
inline constexpr double kLargestFrameStep = 0.1;
double frame_step(std::chrono::steady_clock::time_point last,
                  std::chrono::steady_clock::time_point now);

// Loads a project into the engine that plays it: the live engine when audio
// runs, else the GUI preview's own engine (a private one when the preview
// cannot be made). None, or the engine's error text.
std::optional<std::string> load_project(AppState& state, std::string_view folder,
                                        std::string_view json);

// Every command the studio answers, the online ones through `online`.
CommandTable command_table(std::shared_ptr<OnlineServices> online,
                           std::shared_ptr<AppServices> app = std::make_shared<AppServices>());

// The projects folder that app_info reports, as text.
std::string projects_dir_text();

}  // namespace orvane_studio
