/*
 * Checks on one thread how many edits the ring holds, that they come out in order, and that its
 * slots can be used again.
 */
#include "plugin/params/edit_ring.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane::plugin {
namespace {

TEST(EditRing, Keeps1023EditsAndDropsTheNext) {
    EditRing ring;
    for (int i = 0; i < 1023; ++i) ASSERT_TRUE(ring.push({ParamEdit::Value, i, i * 0.5})) << i;
    // With 1023 waiting, the next write index would equal the read index, which means empty, so
    // one slot stays unused.
    EXPECT_FALSE(ring.push({ParamEdit::Value, 9999, 1.0}));
    std::vector<ParamEdit> seen;
    ring.drain([&](const ParamEdit& e) { seen.push_back(e); });
    ASSERT_EQ(seen.size(), 1023u);
    for (int i = 0; i < 1023; ++i) {
        EXPECT_EQ(seen[static_cast<size_t>(i)].index, i);
        EXPECT_EQ(seen[static_cast<size_t>(i)].value, i * 0.5);
    }
    // Room again after the drain, across the wrap of the indices.
    for (int i = 0; i < 600; ++i) ASSERT_TRUE(ring.push({ParamEdit::GestureBegin, i, 0}));
    // These 600 pushes began at slot 1023 and wrapped, leaving the write index at 599.
    seen.clear();
    ring.drain([&](const ParamEdit& e) { seen.push_back(e); });
    ASSERT_EQ(seen.size(), 600u);
    EXPECT_EQ(seen.back().index, 599);
    EXPECT_EQ(seen.back().kind, ParamEdit::GestureBegin);
}

}  // namespace
}  // namespace orvane::plugin
