#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "engine/packs/packs.h"
#include "studio/cabi/orvane_cabi.h"

namespace {

std::optional<std::string> take(char* text) {
    if (!text) return std::nullopt;
    std::string copy(text);
    ov_string_free(text);
    return copy;
}

// Packs stay loaded for the life of the process: everything that depends on
// whether the "dsp" pack is loaded happens in this one test, in order.
TEST(PacksThroughTheInterface, LoadAndCheckDspSource) {
    EXPECT_EQ(take(ov_dsp_check("x = 1;")), "unavailable");
    EXPECT_EQ(take(ov_dsp_check(nullptr)), "unavailable");

    const char* abi = ov_pack_abi();
    EXPECT_EQ(std::strlen(abi), 16u);
    EXPECT_EQ(abi, orvane::packAbi());

    const std::optional<std::string> missing = take(ov_load_pack("/nonexistent/pack.so"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->rfind("cannot load /nonexistent/pack.so: ", 0), 0u) << *missing;
    EXPECT_TRUE(take(ov_load_pack(nullptr)).has_value()) << "no path is no pack";

    EXPECT_EQ(take(ov_load_pack(ORVANE_TEST_PACK_DSP)), std::nullopt);
    EXPECT_EQ(take(ov_load_pack(ORVANE_TEST_PACK_DSP)), std::nullopt) << "already loaded";

    EXPECT_EQ(take(ov_dsp_check(nullptr)), std::nullopt) << "nothing to report";
    EXPECT_EQ(take(ov_dsp_check("")), std::nullopt);
    EXPECT_EQ(take(ov_dsp_check("foo")), "unknown word 'foo'");
    EXPECT_EQ(take(ov_dsp_check("throw")), "checker failed") << "an exception stays inside";
}

}  // namespace
