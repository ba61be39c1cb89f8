// Small picture files for the renderer's tests, made with ImageMagick and kept as bytes so the
// tests can write them under any name:
//   widePng    200 x 100 PNG, four vertical stripes 50 wide: red, green, blue, white
//   squarePng  100 x 100 PNG, two vertical stripes 50 wide: red, blue
//   redJpeg    16 x 16 JPEG, red (about #fe0000 once decoded)
#pragma once

#include <cstdint>
#include <vector>

namespace orvane::gui::testing {

std::vector<std::uint8_t> widePng();
std::vector<std::uint8_t> squarePng();
std::vector<std::uint8_t> redJpeg();

}  // namespace orvane::gui::testing
