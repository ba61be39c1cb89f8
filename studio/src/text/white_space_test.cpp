#include "studio/src/text/white_space.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane_studio::text {
namespace {

TEST(WhiteSpace, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {" com.x.y ", "com.x.y"},
        {"\t\r\n x \n", "x"},
        {"\xC2\xA0name\xE3\x80\x80", "name"},  // no-break space, ideographic space
        {"\xE2\x80\x83"
         "a b\xE2\x80\xA8",
         "a b"},  // em space, line separator
        {"a\xC2\xA0\xC2\xA0"
         "b",
         "a\xC2\xA0\xC2\xA0"
         "b"},  // inside stays
        {"\xE2\x80\x8B"
         "x",
         "\xE2\x80\x8B"
         "x"},  // zero-width space is not white space
        {"   ", ""},
        {"", ""},
        {"x \xA0", "x \xA0"},  // a lone continuation byte is not a no-break space
        {" \xC3", "\xC3"},     // a cut sequence stays
        {"Caf\xC3\xA9 ", "Caf\xC3\xA9"},
    };
    for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

TEST(WhiteSpace, CountsCodePointsNotBytes) {
    EXPECT_EQ(code_point_count("Orvn"), 4u);
    EXPECT_EQ(code_point_count("\xC3\x9Cn\xC3\xAF\xC3\xA7"), 4u);  // Ünïç, 7 bytes
    EXPECT_EQ(code_point_count("\xF0\x9F\x8E\xB9"
                               "abc"),
              4u);
    EXPECT_EQ(code_point_count(""), 0u);
}

TEST(WhiteSpace, CutsAfterWholeCodePoints) {
    const std::string_view accented = "\xC3\xA9\xC3\xA9\xC3\xA9";  // three "é", 6 bytes
    EXPECT_EQ(first_code_points(accented, 2), "\xC3\xA9\xC3\xA9") << "never half a sequence";
    EXPECT_EQ(first_code_points(accented, 3), accented) << "exactly as long";
    EXPECT_EQ(first_code_points(accented, 9), accented) << "shorter than the limit";
    EXPECT_EQ(first_code_points("\xF0\x9F\x8E\xB9"
                                "ab",
                                1),
              "\xF0\x9F\x8E\xB9");
    EXPECT_EQ(first_code_points("abc", 0), "");
}

}  // namespace
}  // namespace orvane_studio::text
