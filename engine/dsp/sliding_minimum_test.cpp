#include "engine/dsp/sliding_minimum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace orvane::dsp {
namespace {

// The answer equals a scan of the last `window` values, values not yet
// pushed counting as +infinity.
TEST(SlidingMinimum, MatchesAFullScanOfTheWindow) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int window : {1, 2, 3, 17, 481}) {
        SlidingMinimum m;
        m.prepare(window);
        std::vector<float> history;
        for (int i = 0; i < 5000; ++i) {
            // Runs of equal and of rising values as well as noise.
            const float v = i % 300 < 40 ? 0.5f : (i % 300 < 80 ? i * 1e-4f : u(gen));
            history.push_back(v);
            const size_t from = history.size() > static_cast<size_t>(window)
                                    ? history.size() - static_cast<size_t>(window)
                                    : 0;
            const float want = *std::min_element(history.begin() + from, history.end());
            ASSERT_EQ(m.push(v), want) << "window " << window << " at " << i;
        }
    }
}

// Pushing a run of values at once gives what pushing them one by one gives,
// whatever the runs' lengths against the window.
TEST(SlidingMinimum, RunsOfValuesMatchSinglePushes) {
    std::mt19937 gen(9);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::uniform_int_distribution<int> runLength(1, 70);
    for (int window : {1, 5, 32, 33, 241}) {
        SlidingMinimum one, runs;
        one.prepare(window);
        runs.prepare(window);
        int pushed = 0;
        while (pushed < 4000) {
            std::vector<float> values(static_cast<size_t>(runLength(gen)));
            for (float& v : values) v = u(gen) < 0.3f ? 1.0f : u(gen);
            std::vector<float> want = values;
            for (float& v : want) v = one.push(v);
            runs.pushAll(values.data(), static_cast<int>(values.size()));
            ASSERT_EQ(values, want) << "window " << window << " after " << pushed;
            pushed += static_cast<int>(values.size());
        }
    }
}

TEST(SlidingMinimum, ResetForgetsEverything) {
    SlidingMinimum m;
    m.prepare(8);
    m.push(0.1f);
    m.reset();
    EXPECT_EQ(m.push(0.9f), 0.9f);
}

}  // namespace
}  // namespace orvane::dsp
