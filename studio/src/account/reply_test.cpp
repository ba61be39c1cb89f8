/*
 * Feeds parse_reply a table of outputs and output_lines a few upload outputs. A row without a
 * status expects no reply at all; the other rows compare both status and body.
 */
#include "studio/src/account/reply.h"

#include <gtest/gtest.h>

namespace orvane_studio::account {
namespace {

struct ReplyCase {
    const char* reason;
    std::string output;
    std::optional<std::uint16_t> status;  // none: offline
    // Compared only when a reply is expected, so in the offline rows the nullptr is mere filler.
    nlohmann::json body;
};

TEST(ReplyTest, ReadsBodyAndStatusOrGivesOffline) {
    const ReplyCase cases[] = {
        {"json_then_status", "{\"a\":1}\n201", 201, {{"a", 1}}},
        {"html_is_null_body", "<html>bad gateway</html>\n502", 502, nullptr},
        {"blanks_around_status", "\n 404 ", 404, nullptr},
        {"status_alone", "204", 204, nullptr},
        {"plus_sign", "+200", 200, nullptr},
        {"body_with_line_breaks", "[1,\n2]\n200", 200, {1, 2}},
        {"negative", "-1", std::nullopt, nullptr},
        {"past_16_bits", "70000", std::nullopt, nullptr},
        {"letter", "20x", std::nullopt, nullptr},
        {"zero", "0", std::nullopt, nullptr},
        {"no_answer", "000", std::nullopt, nullptr},
        {"body_but_no_answer", "{}\n000", std::nullopt, nullptr},
        {"empty_output", "", std::nullopt, nullptr},
        {"two_signs", "++200", std::nullopt, nullptr},
    };
    for (const ReplyCase& c : cases) {
        // Names the row in a failure message, since all rows share the same checks.
        SCOPED_TRACE(c.reason);
        const auto reply = parse_reply(c.output);
        // Once both sides agree, a reply implies an expected status, so *c.status below is never
        // read from an empty optional.
        ASSERT_EQ(reply.has_value(), c.status.has_value());
        if (!reply) continue;
        EXPECT_EQ(reply->status, *c.status);
        EXPECT_EQ(reply->body, c.body);
    }
}

TEST(ReplyTest, UploadLinesEndAtLineBreaksWithOrWithoutCarriageReturns) {
    // The split is at "\n" alone; the carriage return and the leading blank go when each line is
    // trimmed.
    EXPECT_EQ(output_lines("200\r\n 403\n200"),
              (std::vector<std::string_view>{"200", "403", "200"}));
    // The second break closes an empty line, which is kept, so a blank line still takes up a place
    // in the result.
    EXPECT_EQ(output_lines("200\n\n"), (std::vector<std::string_view>{"200", ""}));
    EXPECT_TRUE(output_lines("").empty());
}

}  // namespace
}  // namespace orvane_studio::account
