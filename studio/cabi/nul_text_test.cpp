/*
 * Checks nul_byte_error on texts with and without NUL bytes.
 */
#include "studio/cabi/nul_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane_studio::engine {
namespace {

TEST(NulByteError, NamesThePositionOfTheFirstNulByte) {
    using namespace std::string_literals;
    EXPECT_EQ(nul_byte_error("{}"), std::nullopt);
    EXPECT_EQ(nul_byte_error(""), std::nullopt);
    // The s suffix keeps the NUL; a plain literal would convert to an empty view.
    EXPECT_EQ(nul_byte_error("\0"s), "nul byte found in provided data at position: 0");
    // The JSON part fills bytes 0 to 6, so the first NUL is at 7; the one at 12 is not reported.
    EXPECT_EQ(nul_byte_error("{\"a\":1}\0tail\0"s),
              "nul byte found in provided data at position: 7");
}

}  // namespace
}  // namespace orvane_studio::engine
