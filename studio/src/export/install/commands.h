// The four install commands of the page: install_plugin (on the blocking
// pool), install_status, uninstall_plugin and set_live_link (on the event
// loop), each answering with the install status.
#pragma once

#include "studio/src/export/install/install_target.h"
#include "studio/src/main/core/table.h"

namespace orvane_studio {

// Enters the commands; they share `target` (its memo and its locks) and find
// the shells folder at each call.
void add_install_commands(CommandTable& table,
                          export_::InstallTarget target = export_::this_machine());

}  // namespace orvane_studio
