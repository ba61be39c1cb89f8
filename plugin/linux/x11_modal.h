// The X11 view's modal services: a popup menu with submenus and the text and
// confirmation dialogs, each a small override-redirect window of the view's
// display that grabs the pointer and keyboard until it is answered. Labels are
// drawn with the server's "fixed" core font (Latin-1); other characters show
// as "?".
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

#include "plugin/view/platform_view.h"

namespace orvane::gui::x11 {

// Spacing of menu rows, in pixels: the menu's border padding and the extra
// height of a row over the font's line height.
inline constexpr int kMenuPadding = 4;
inline constexpr int kMenuRowExtra = 8;
// Names of the modal windows (WM_NAME), so that tests and tools can find them.
inline constexpr const char* kMenuWindowName = "Orvane menu";
inline constexpr const char* kDialogWindowName = "Orvane dialog";

// Events of other windows that arrive while a modal window runs (the view
// redraws on Expose).
using OtherEvent = std::function<void(XEvent&)>;
// What keeps running while a modal window waits for its answer: the host's
// event loop is held up until it returns, so the plug-in's periodic tick is
// served from here, about every kIdleMs.
using Idle = std::function<void()>;
inline constexpr int kIdleMs = 30;

// Opens the menu with its top-left corner at (rootX, rootY), at least
// `minWidth` pixels wide; the picked entry's id, or -1 when dismissed.
int runMenu(Display* display, const std::vector<PlatformView::MenuItem>& items, int rootX,
            int rootY, int minWidth, const OtherEvent& other, const Idle& idle = {});

// A dialog centred on (centreX, centreY) in root coordinates. With `text` it
// has an editable field that starts with *text and receives the answer when
// confirmed. An empty cancel label shows one button. True when confirmed.
bool runDialog(Display* display, const std::string& title, const std::string& message,
               const std::string& okLabel, const std::string& cancelLabel, std::string* text,
               int centreX, int centreY, const OtherEvent& other, const Idle& idle = {});

// UTF-8 to the Latin-1 bytes of the core font (ellipsis, dashes and curly
// quotes as their plain forms, "?" for what it cannot show),
// and typed Latin-1 back to UTF-8.
std::string toLatin1(const std::string& utf8);
std::string fromLatin1(const std::string& latin1);

}  // namespace orvane::gui::x11
