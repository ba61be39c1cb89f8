// The owner of an engine handle and the texts that cross the C interface.
#include "studio/src/engine/engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "studio/src/engine/testing/projects.h"
#include "studio/src/engine/text.h"

namespace orvane_studio::engine {
namespace {

// Allocates size() + 1 bytes so that the terminator is copied too, which makes even an empty text
// a valid one-byte block. The caller owns the result; here each copy is handed to take_string,
// which releases it.
char* cCopy(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

TEST(TakeString, RepairsUtf8AndReleasesTheText) {
    EXPECT_EQ(take_string(nullptr), std::nullopt);
    // Released with ov_string_free: ASan reports a leak otherwise.
    EXPECT_EQ(take_string(cCopy("plain")), "plain");
    EXPECT_EQ(take_string(cCopy("")), "");
    // 0xFF can start no UTF-8 sequence, so it alone becomes U+FFFD (EF BF BD). The literal is
    // split because the hex escape would otherwise take the following b as one more digit.
    EXPECT_EQ(take_string(cCopy("a\xff"
                                "b")),
              "a\xEF\xBF\xBD"
              "b");
    // E2 82 opens a three-byte sequence that A cannot finish: the two bytes together give one
    // U+FFFD, and A is kept.
    EXPECT_EQ(take_string(cCopy("\xE2\x82"
                                "A")),
              "\xEF\xBF\xBD"
              "A");
    EXPECT_EQ(take_string(cCopy("caf\xC3\xA9")), "caf\xC3\xA9");
}

TEST(EngineOwner, LoadsAndLooksUpAndReportsNulBytesByPosition) {
    Engine engine;
    EXPECT_EQ(engine.param_index("drive"), std::nullopt) << "nothing loaded";
    EXPECT_EQ(engine.load(testing::project(), ""), std::nullopt);
    EXPECT_EQ(engine.param_index("tone"), 1);
    EXPECT_EQ(engine.param_index("none"), std::nullopt);
    // The explicit length 6 carries the NUL byte and the x into the string; a plain literal would
    // stop at "tone" and find index 1.
    EXPECT_EQ(engine.param_index(std::string("tone\0x", 6)), std::nullopt)
        << "not cut short at the NUL byte";
    EXPECT_EQ(ov_engine_param(engine.handle(), 0), 1.0);

    const std::string json = testing::project();
    struct Case {
        std::string json, folder, error;
    };
    // In the last case both texts hold a NUL byte: position 0 of the project text is reported, not
    // position 1 of the folder.
    const Case cases[] = {
        {std::string("{\0}", 3), "", "nul byte found in provided data at position: 1"},
        {json, std::string("ab\0", 3), "nul byte found in provided data at position: 2"},
        {std::string("\0{", 2), std::string("x\0", 2),
         "nul byte found in provided data at position: 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine.load(c.json, c.folder), c.error);
    EXPECT_EQ(engine.param_index("tone"), 1) << "the project stays";

    const std::optional<std::string> bad = engine.load("{", "");
    ASSERT_TRUE(bad);
    // rfind with start 0 can match only at the beginning, so this checks the prefix and leaves the
    // parser's own wording open.
    EXPECT_EQ(bad->rfind("project.json is not valid JSON: ", 0), 0u);
}

TEST(Packs, AbiTagAndLoadErrorsPassThrough) {
    EXPECT_EQ(pack_abi().size(), 16u);
    EXPECT_EQ(pack_abi(), ov_pack_abi());
    const std::optional<std::string> missing = load_pack("/nonexistent/pack.so");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->rfind("cannot load /nonexistent/pack.so: ", 0), 0u) << *missing;
    // "/tmp/a" fills positions 0 to 5, which puts the NUL byte at 6.
    EXPECT_EQ(load_pack(std::string("/tmp/a\0b", 8)),
              "nul byte found in provided data at position: 6");
}

}  // namespace
}  // namespace orvane_studio::engine
