// Writing a rendered frame (straight-alpha RGBA bytes) as a PNG file.
#pragma once

#include <cstdint>
#include <string>

namespace orvane::gui {

// Writes through a temporary file and a rename; throws std::runtime_error with the path.
void writeRgbaPng(const std::string& path, const uint32_t* pixels, int width, int height);

}  // namespace orvane::gui
