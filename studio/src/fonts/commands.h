// The font commands: google_fonts, google_font_preview and
// google_font_install, all on the blocking pool.
#pragma once

#include "studio/src/fonts/transfer.h"
#include "studio/src/main/core/table.h"

namespace orvane_studio {

void add_font_commands(CommandTable& table, fonts::FontService service);

}  // namespace orvane_studio
