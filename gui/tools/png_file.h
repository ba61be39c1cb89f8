// Rendered frames as PNG files (straight-alpha RGBA bytes), written and read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::gui {

// Writes through a temporary file and a rename; throws std::runtime_error with the path.
void writeRgbaPng(const std::string& path, const uint32_t* pixels, int width, int height);

// A PNG file as straight-alpha RGBA bytes (one word a pixel, rows top-down); throws
// std::runtime_error with the path when it cannot be read.
std::vector<uint32_t> readRgbaPng(const std::string& path, int& width, int& height);

}  // namespace orvane::gui
