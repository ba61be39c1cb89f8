/*
 * Checks the quoting rules and the text of the configurations as plain strings, without running
 * curl. The quoting tests call quoted directly; the others go through the three builders, to show
 * that a refusal anywhere reaches the result.
 */
#include "studio/src/account/curl_config.h"

#include <gtest/gtest.h>

namespace orvane_studio::account {
namespace {

TEST(QuotedTest, DoublesBackslashesBeforeEscapingQuotes) {
    EXPECT_EQ(account::quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(account::quoted(""), "\"\"");
    // Only codes below 0x20 are refused: the two bytes of the accented letter and 0x7F pass
    // through unchanged.
    EXPECT_EQ(account::quoted("caf\xC3\xA9 \x7F"), "\"caf\xC3\xA9 \x7F\"");
}

TEST(QuotedTest, RefusesEveryControlCharacter) {
    for (int c = 0; c < 0x20; ++c) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(account::quoted(std::string("a") + static_cast<char>(c) + "b"));
    }
}

TEST(CurlConfigTest, OneRefusedValueSpoilsTheWholeConfiguration) {
    const Endpoint endpoint{"https://service.test", "=https"};
    EXPECT_FALSE(request_config(endpoint, "GET", "/v1/x", 15, "tok\nurl = \"x\"", std::nullopt));
    // The first pair is fine and the second holds a carriage return, so the refusal must outlast
    // lines that were already accepted.
    EXPECT_FALSE(upload_config(endpoint, "t", {{"/v1/a", "/tmp/a"}, {"/v1/b", "/tmp/\rb"}}));
    // The explicit length of 7 keeps the zero byte and the "b" after it; built from the literal
    // alone, the string would stop at "/v1/a".
    EXPECT_FALSE(download_config(endpoint, std::string("/v1/a\0b", 7), "t", 1));
}

TEST(CurlConfigTest, RequestLinesComeInTheirOrderWithTheProtocolLimitFirst) {
    const Endpoint endpoint{"http://127.0.0.1:1", "=http"};
    EXPECT_EQ(request_config(endpoint, "POST", "/v1/auth/start", 15, "T", "{}"),
              "proto = \"=http\"\n"
              "url = \"http://127.0.0.1:1/v1/auth/start\"\n"
              "request = \"POST\"\n"
              "silent\n"
              "show-error\n"
              "max-time = 15\n"
              "write-out = \"\\n%{http_code}\"\n"
              "header = \"Authorization: Bearer T\"\n"
              "header = \"Content-Type: application/json\"\n"
              "data-binary = \"{}\"\n");
    const auto bare = request_config(endpoint, "GET", "/v1/news", 15, std::nullopt, std::nullopt);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->find("header"), std::string::npos);
    EXPECT_EQ(bare->find("data-binary"), std::string::npos);
}

}  // namespace
}  // namespace orvane_studio::account
