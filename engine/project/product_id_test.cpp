/*
 * Runs isSafeProductId over accepted and refused ids, including both sides of the 200-byte limit.
 */
#include "engine/project/product_id.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

TEST(ProductId, OnlyIdsThatNameOneFileInTheirFolder) {
    struct Case {
        // A std::string, not a char pointer, so that the id with a NUL inside keeps its full 3
        // bytes; cut at the NUL it would be "a", which is accepted.
        std::string id;
        bool safe;
    };
    const Case cases[] = {
        {"com.orvane.examples.widener", true},
        {"com.example.synth", true},
        {"my-plugin_2", true},
        {"7seas.x", true},
        {"a", true},
        {"x.", true},
        {std::string(200, 'a'), true},
        {std::string(201, 'a'), false},
        {"", false},
        {"../x", false},
        {"/etc/x", false},
        {"x..y", false},
        {".x", false},
        {"-x", false},
        {"_x", false},
        {"a/b", false},
        {"a\\b", false},
        {"a b", false},
        {"a\nb", false},
        {std::string("a\0b", 3), false},
        {"caf\xC3\xA9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSafeProductId(c.id), c.safe) << c.id;
}

}  // namespace
}  // namespace orvane
