#include "gui/vg/straight_alpha.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gui/vg/pixel_format.h"

namespace tvg {
namespace {

uint32_t rgbaWord(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                              static_cast<uint8_t>(b), static_cast<uint8_t>(a)};
    uint32_t w;
    std::memcpy(&w, bytes, 4);
    return w;
}

// Rows long enough for the block path (runs of opaque pixels) and the pixel path (the rest).
TEST(StraightAlpha, ConversionsMatchExactArithmeticOnEveryAlphaAndChannel) {
    std::vector<uint32_t> premultipliedRow, expected;
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t c = 0; c <= a; ++c) {
            premultipliedRow.push_back(detail::pack(a, c, a - c, c / 2));
            // Runs of opaque pixels between, so blocks of both kinds occur.
            if (c % 37 == 0)
                for (int k = 0; k < 9; ++k) premultipliedRow.push_back(0xff102030u);
        }
    }
    std::vector<uint32_t> row = premultipliedRow;
    detail::unpremultiplyRow(row.data(), row.size());
    for (size_t i = 0; i < row.size(); ++i) {
        const uint32_t p = premultipliedRow[i], a = detail::alphaOf(p);
        uint8_t got[4];
        std::memcpy(got, &row[i], 4);
        ASSERT_EQ(got[3], a) << i;
        const uint32_t channels[3] = {detail::redOf(p), detail::greenOf(p), detail::blueOf(p)};
        for (int k = 0; k < 3; ++k) {
            const int exact = a ? static_cast<int>(detail::straight(channels[k], a)) : 0;
            ASSERT_NEAR(got[k], exact, 1) << "pixel " << i << " channel " << k;
        }
    }
    // And back: straight bytes premultiplied again land within one step of where they began.
    detail::premultiplyRow(row.data(), row.size());
    for (size_t i = 0; i < row.size(); ++i) {
        const uint32_t p = premultipliedRow[i], q = row[i];
        ASSERT_EQ(detail::alphaOf(q), detail::alphaOf(p)) << i;
        ASSERT_NEAR(static_cast<int>(detail::redOf(q)), static_cast<int>(detail::redOf(p)), 1) << i;
        ASSERT_NEAR(static_cast<int>(detail::greenOf(q)), static_cast<int>(detail::greenOf(p)), 1)
            << i;
    }
    // Straight bytes in, premultiplied words out.
    uint32_t one[1] = {rgbaWord(255, 128, 0, 128)};
    detail::premultiplyRow(one, 1);
    EXPECT_EQ(one[0], detail::pack(128, 128, 64, 0));
}

}  // namespace
}  // namespace tvg
