/*
 * Builds the complete command table by letting each group add its own entries to one local table,
 * which is then returned. The online and application services are moved into their groups, so
 * neither pointer may be used here afterwards. The font and Mac export groups get their services
 * from factory calls made here.
 */
#include "studio/src/export/install/commands.h"
#include "studio/src/export/mac/mac_export.h"
#include "studio/src/export/windows/commands.h"
#include "studio/src/folders/path_text.h"
#include "studio/src/fonts/commands.h"
#include "studio/src/library/projects/projects_dir.h"
#include "studio/src/main/commands/commands.h"
#include "studio/src/publish/export_mac.h"

namespace orvane_studio {

CommandTable command_table(std::shared_ptr<OnlineServices> online,
                           std::shared_ptr<AppServices> app) {
    CommandTable table;
    add_preview_commands(table);
    add_gui_commands(table);
    add_project_commands(table);
    add_online_commands(table, std::move(online));
    add_app_commands(table, std::move(app));
    add_font_commands(table, fonts::font_service());
    add_install_commands(table);
    export_::add_windows_export_command(table);
    export_::add_mac_export_command(table, publish::mac_export_service());
    return table;
}

std::string projects_dir_text() { return display_path(library::projects_dir()); }

}  // namespace orvane_studio
