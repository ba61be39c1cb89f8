/*
 * Tests UTF-8 validation with a table of good and malformed sequences, and the bounded copy at
 * capacities that fall inside, at and beyond sequence ends.
 */
#include "plugin/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::plugin {
namespace {

TEST(Utf8Text, ValidityTable) {
    struct Case {
        const char* why;
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"ascii", "gain", true},
        {"two-byte sequence", "\xC3\xA9t\xC3\xA9", true},
        {"four-byte sequence", "\xF0\x9F\x8E\xB9", true},
        {"lone continuation byte", "a\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three-byte form", "\xE0\x80\xAF", false},
        {"surrogate half", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"sequence cut at the end", "ab\xE2\x82", false},
    };
    // The row's description is printed on failure, since the loop shares one assertion.
    for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.why;
}

TEST(Utf8Text, CopyCutsAtSequenceBoundaries) {
    char out[8];
    // "é" is two bytes: a capacity of 3 holds "a" and not half of "é".
    ASSERT_TRUE(copyText("a\xC3\xA9z", out, 3));
    EXPECT_STREQ(out, "a");
    ASSERT_TRUE(copyText("a\xC3\xA9z", out, 4));
    EXPECT_STREQ(out, "a\xC3\xA9");
    // Capacity 4 leaves three bytes for text, so the four-byte sequence is dropped whole and the
    // copy still succeeds with an empty string.
    ASSERT_TRUE(copyText("\xF0\x9F\x8E\xB9", out, 4));
    EXPECT_STREQ(out, "");
    ASSERT_TRUE(copyText("short", out, sizeof out));
    EXPECT_STREQ(out, "short");
}

TEST(Utf8Text, CopyIntoNoRoomWritesNothing) {
    char out[2] = {'x', 'y'};
    // Zero capacity must leave the buffer untouched, as not even a terminator fits.
    EXPECT_FALSE(copyText("abc", out, 0));
    EXPECT_EQ(out[0], 'x');
    EXPECT_FALSE(copyText("abc", nullptr, 4));
    // Capacity 1 has room for the terminator alone, so this succeeds and overwrites 'x'.
    ASSERT_TRUE(copyText("abc", out, 1));
    EXPECT_EQ(out[0], '\0');
}

}  // namespace
}  // namespace orvane::plugin
