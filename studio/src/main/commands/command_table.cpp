#include "studio/src/folders/path_text.h"
#include "studio/src/folders/user_folders.h"
#include "studio/src/main/commands/commands.h"

namespace orvane_studio {

CommandTable command_table(std::shared_ptr<OnlineServices> online) {
    CommandTable table;
    add_preview_commands(table);
    add_online_commands(table, std::move(online));
    return table;
}

// Until the project library is in, the music folder's "Orvane/Projects".
std::string projects_dir_text() {
    return display_path(folders::music_dir().value_or("") / "Orvane" / "Projects");
}

}  // namespace orvane_studio
