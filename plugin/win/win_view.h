// The Windows editor view: a child window inside the host's editor window that
// shows one Gui. A 16 ms window timer ticks the Gui, WM_PAINT copies its
// pixels, mouse messages become the Gui's mouse calls in design units; the
// popup menu, text prompt and confirmation are a Win32 popup menu, a dialog
// built in memory and a message box. The host's GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "gui/gui.h"
#include "plugin/view/platform_view.h"

namespace orvane::gui {

// A new view of `gui` (not owned; it outlives the view). No window is made
// until `attach`, whose parent is an HWND.
std::unique_ptr<PlatformView> makeWinView(Gui& gui);

// Copies a frame of the Gui (32-bit words, rows top-down, `width` words per
// row, alpha in the top byte) to (0, 0) of `dc` at its own size: what
// WM_PAINT does. False when the system copied nothing.
bool paintFrame(HDC dc, const std::uint32_t* pixels, int width, int height);
// Covers the window's client area with one colour.
void fillClient(HWND window, HDC dc, COLORREF colour);

}  // namespace orvane::gui
