// Reading parameters, meters and followed values of one engine.
#include "studio/src/engine/values.h"

#include <gtest/gtest.h>

#include "studio/src/engine/engine.h"
#include "studio/src/engine/testing/projects.h"

namespace orvane_studio::engine {
namespace {

// Each test gets a fresh engine with the compressor project, prepared at 48 kHz; the ASSERT in
// SetUp keeps a test from running on an engine without a project.
class Values : public ::testing::Test {
protected:
    Engine engine;
    void SetUp() override {
        ASSERT_EQ(engine.load(testing::project(true), ""), std::nullopt);
        ov_engine_prepare(engine.handle(), 48000);
    }
};

TEST_F(Values, ParamValuesHoldKnownIdsOnce) {
    // Index 1 is "tone"; 0.25 differs from its default 0.5, so the result shows the current value,
    // while "drive" still has its default 1.
    ov_engine_set_param(engine.handle(), 1, 0.25);
    const auto values = param_values(
        engine.handle(), {"drive", "missing", "drive", "tone", std::string("to\0ne", 5)});
    EXPECT_EQ(values, (std::map<std::string, double>{{"drive", 1.0}, {"tone", 0.25}}));
    EXPECT_TRUE(param_values(engine.handle(), {}).empty());
}

TEST_F(Values, FollowedValuesKeepOrderAndLengthWithZeroForUnknownIds) {
    ov_engine_set_param(engine.handle(), 0, 7);
    // The repeated "tone" yields two entries here, unlike in the map, and "drive" with a trailing
    // NUL byte gives 0 although "drive" itself is 7.
    EXPECT_EQ(followed_values(engine.handle(),
                              {"tone", "nope", "drive", std::string("drive\0", 6), "tone"}),
              (std::vector<double>{0.5, 0.0, 7.0, 0.0, 0.5}));
}

TEST_F(Values, MeterValuesReadSlotsAndRememberNamesWithoutAMeter) {
    std::map<std::string, std::optional<std::int32_t>> cache;
    // 100 blocks of 480 frames are 48000 frames, one second at 48 kHz.
    testing::run(engine.handle(), 100, 0.9f);
    const std::vector<float> first = meter_values(
        engine.handle(), cache, {"c.gr", "out.peak", "x.gr", std::string("c.gr\0", 5)});
    ASSERT_EQ(first.size(), 4u);
    EXPECT_GT(first[0], 1.0f) << "the compressor reduces a loud input";
    EXPECT_GT(first[1], 0.1f);
    EXPECT_EQ(first[2], 0.0f);
    EXPECT_EQ(first[3], 0.0f);
    EXPECT_EQ(cache.at("c.gr"), ov_engine_meter_slot(engine.handle(), "c.gr"));
    EXPECT_EQ(cache.at("x.gr"), std::nullopt);
    // The key keeps all five bytes, so this entry stands apart from the one for "c.gr", which
    // holds a slot.
    EXPECT_EQ(cache.at(std::string("c.gr\0", 5)), std::nullopt);
    // No audio runs between the two reads, so the cached slot of "out.peak" now gives 0.
    EXPECT_EQ(meter_values(engine.handle(), cache, {"out.peak"}), std::vector<float>{0.0f})
        << "a peak meter is reset by reading it";
    EXPECT_TRUE(meter_values(engine.handle(), cache, {}).empty());
}

}  // namespace
}  // namespace orvane_studio::engine
