// The Windows view's modal services: a popup menu of the seam's entries and
// the one-line text prompt, a dialog built in memory.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/view/platform_view.h"

namespace orvane::plugin {

// The menu of `items` (submenus, separators, check marks; a negative id shows
// the entry disabled); a native menu command is the entry's id + 1.
HMENU buildMenu(const std::vector<gui::PlatformView::MenuItem>& items);

// Shows the menu of `items` at the screen point, owned by `owner`; the picked
// entry's id, or -1 when nothing was picked.
int runPopupMenu(const std::vector<gui::PlatformView::MenuItem>& items, HWND owner, int x, int y);

// The text prompt's dialog template (DLGTEMPLATEEX with a prompt, a field,
// OK and Cancel), as 16-bit words.
std::vector<std::uint16_t> textDialogTemplate(const std::wstring& title,
                                              const std::wstring& message,
                                              const std::wstring& okLabel,
                                              const std::wstring& cancelLabel);

// Runs the prompt owned by the root window of `window` (none without one);
// true and `text` replaced (at most 511 UTF-16 units, never half a
// character) when confirmed. The field takes no more than that from the user.
bool runTextDialog(HWND window, HINSTANCE instance, const std::string& title,
                   const std::string& message, const std::string& okLabel,
                   const std::string& cancelLabel, std::string& text);

}  // namespace orvane::plugin
