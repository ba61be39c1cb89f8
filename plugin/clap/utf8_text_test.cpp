#include "plugin/clap/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::plugin {
namespace {

TEST(Utf8Text, CopyCutsAtSequenceBoundaries) {
    char out[8];
    // "é" is two bytes: a capacity of 3 holds "a" and not half of "é".
    ASSERT_TRUE(copyText("a\xC3\xA9z", out, 3));
    EXPECT_STREQ(out, "a");
    ASSERT_TRUE(copyText("a\xC3\xA9z", out, 4));
    EXPECT_STREQ(out, "a\xC3\xA9");
    ASSERT_TRUE(copyText("\xF0\x9F\x8E\xB9", out, 4));
    EXPECT_STREQ(out, "");
    ASSERT_TRUE(copyText("short", out, sizeof out));
    EXPECT_STREQ(out, "short");
}

TEST(Utf8Text, CopyIntoNoRoomWritesNothing) {
    char out[2] = {'x', 'y'};
    EXPECT_FALSE(copyText("abc", out, 0));
    EXPECT_EQ(out[0], 'x');
    EXPECT_FALSE(copyText("abc", nullptr, 4));
    ASSERT_TRUE(copyText("abc", out, 1));
    EXPECT_EQ(out[0], '\0');
}

}  // namespace
}  // namespace orvane::plugin
