// What a window shows in its client area, read back through GDI.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace orvane::plugin::testing {

// (width x height) pixels, rows top-down, as 0xRRGGBB; empty when they cannot be read. Its bitmap
// header is written here on purpose, apart from the view's: a wrong header shared by both would
// cancel out.
std::vector<std::uint32_t> windowPixels(HWND window, int width, int height);

}  // namespace orvane::plugin::testing
