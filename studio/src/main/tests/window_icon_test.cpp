// The window icon drawn from the logo when the studio is built.
#include "studio/src/main/context/window_icon.h"

#include <gtest/gtest.h>

#include <array>

#include "studio/src/main/context/context.h"

namespace orvane_studio {
namespace {

std::array<int, 4> pixel(std::span<const unsigned char> icon, int x, int y) {
    const unsigned char* p = icon.data() + (y * kWindowIconSize + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(WindowIcon, IsTheLogoAtThirtyTwoPixelsInTheContext) {
    const std::span<const unsigned char> icon = main::inner().icon;
    ASSERT_EQ(icon.size(), kWindowIconBytes);
    EXPECT_EQ(icon.data(), window_icon().data());
    // The rounded tile leaves the corners clear; the dial's face fills the middle.
    for (const auto& [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}})
        EXPECT_EQ(pixel(icon, x, y)[3], 0) << x << "," << y;
    EXPECT_EQ(pixel(icon, 16, 16), (std::array<int, 4>{0x2a, 0x2d, 0x33, 255}));
    // The accent arc is there in its purple.
    bool accent = false;
    for (int y = 0; y < kWindowIconSize; ++y)
        for (int x = 0; x < kWindowIconSize; ++x) {
            const auto [r, g, b, a] = pixel(icon, x, y);
            accent = accent || (a == 255 && r > 140 && b > 200 && g < 120);
        }
    EXPECT_TRUE(accent);
}

}  // namespace
}  // namespace orvane_studio
