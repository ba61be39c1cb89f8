// The session read from a project text: the product id and the parameter ids
// as a parsed document gives them, last key of a name winning.
#include "studio/src/main/state/session.h"

#include <gtest/gtest.h>

namespace orvane_studio {
namespace {

struct Case {
    const char* why;
    const char* text;
    const char* product_id;
    std::vector<std::string> param_ids;
};

TEST(SessionOf, ReadsTheProductIdAndTheTextIdsOfTheParameters) {
    // In the row of repeated names, the second "parameters" discards "a". Its first entry reads
    // "b" and then "c" and keeps "c"; its second entry loses "d" to the number 5 and yields
    // nothing, so only "c" remains. The second "product" has no id, which leaves the product id
    // empty.
    const Case cases[] = {
        {"a project",
         R"({"product":{"name":"N","id":"com.x"},"parameters":[{"id":"a"},{"id":"b"}]})",
         "com.x",
         {"a", "b"}},
        {"no product, no parameters", R"({"graph":{"nodes":[]}})", "", {}},
        {"not an object at the top", R"([{"product":{"id":"com.x"}}])", "", {}},
        {"an id that is no text",
         R"({"product":{"id":7},"parameters":[{"id":1},{"id":"b"}]})",
         "",
         {"b"}},
        {"an id that is an object",
         R"({"product":{"id":{"id":"x"}},"parameters":[{"id":{"id":"y"}},{"id":[]}]})",
         "",
         {}},
        {"a product that is no object", R"({"product":["com.x"],"parameters":{"id":"a"}})", "", {}},
        {"entries that are no objects",
         R"({"parameters":["a",null,[{"id":"x"}],{"id":"c"}]})",
         "",
         {"c"}},
        {"ids deeper down do not count",
         R"({"product":{"au":{"id":"no"}},"parameters":[{"targets":[{"id":"no"}],"sub":{"id":"no"},"id":"a"}],"graph":{"id":"no"}})",
         "",
         {"a"}},
        {"the last key of a name counts",
         R"({"product":{"id":"one"},"product":{"name":"x"},"parameters":[{"id":"a"}],"parameters":[{"id":"b","id":"c"},{"id":"d","id":5}]})",
         "",
         {"c"}},
        {"a later id replaces an earlier one", R"({"product":{"id":"one","id":"two"}})", "two", {}},
        {"escapes",
         R"({"product":{"id":"a\"\u00e9"},"parameters":[{"id":"\\n"}]})",
         "a\"\xc3\xa9",
         {"\\n"}},
    };
    for (const Case& c : cases) {
        const std::optional<Session> session = session_of(c.text);
        // An assertion that ends the test, because the lines below dereference the session.
        ASSERT_TRUE(session) << c.why;
        EXPECT_EQ(session->product_id, c.product_id) << c.why;
        EXPECT_EQ(session->param_ids, c.param_ids) << c.why;
        // Empty last values are what make the next comparison in follow_values store a baseline
        // instead of sending lines.
        EXPECT_TRUE(session->last_values.empty()) << c.why;
    }
}

// The unclosed project gives its id "x" to the reader before the parse fails, so this also checks
// that a half-read session is discarded. The last text is a string holding a byte that is not
// valid UTF-8.
TEST(SessionOf, TextThatIsNotJsonHasNoSession) {
    for (const char* text :
         {"", "{not json", R"({"product":{"id":"x"})", R"({"a":1} trailing)", "\"\xff\""})
        EXPECT_FALSE(session_of(text)) << text;
}

}  // namespace
}  // namespace orvane_studio
