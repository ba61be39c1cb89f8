// Paths as shown, the NUL guard and the system's error texts.
#include "studio/src/folders/path_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "studio/src/folders/system_error.h"

namespace orvane_studio {
namespace {

TEST(PathText, DisplayReplacesIllFormedUtf8) {
    EXPECT_EQ(display_path("/p/Café/a\"b"), "/p/Café/a\"b");
    // Neither byte can occur in UTF-8, so each gets a replacement of its own.
    EXPECT_EQ(display_path(std::string("/p/\xff\xfe/x")), "/p/\xEF\xBF\xBD\xEF\xBF\xBD/x");
    // E2 82 starts a three-byte sequence that "A" cuts short: the two bytes become one replacement
    // and "A" survives. The literal is split because "\x82A" would read as one hex escape.
    EXPECT_EQ(display_path(std::string("/p/\xE2\x82"
                                       "A")),
              "/p/\xEF\xBF\xBD"
              "A");
}

TEST(PathText, NulGuardRefusesAnyNulByte) {
    EXPECT_EQ(nul_path_error("/p/a"), std::nullopt);
    // The explicit length, 4 + 1 + 11 bytes, keeps the text after the NUL, which a plain C string
    // would lose.
    EXPECT_EQ(nul_path_error(std::string("/p/a\0/etc/passwd", 16)),
              "Invalid argument (os error 22)");
    EXPECT_EQ(nul_path_error(std::string("\0", 1)), "Invalid argument (os error 22)");
    EXPECT_TRUE(holds_nul(std::string("ab\0", 3)));
    EXPECT_FALSE(holds_nul("ab"));
}

TEST(SystemError, DescriptionWithNumber) {
    EXPECT_EQ(system_error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(system_error_text(ENAMETOOLONG), "File name too long (os error 36)");
    // An error reported by the standard library must give the same text as the bare errno value.
    std::error_code error;
    (void)std::filesystem::file_size("/no/such/file/here", error);
    EXPECT_EQ(system_error_text(error), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace orvane_studio
