/*
 * Checks on a single thread when `SourceSlot` frees a replaced source: later, through `collect`,
 * while a render share exists, or within `replace` when nothing else holds it. Weak pointers watch
 * the lifetime, since they add no holder.
 */
#include "studio/src/audio/source.h"

#include <gtest/gtest.h>

#include "engine/testing/allocation_counter.h"
#include "studio/src/audio/audio_testing.h"

namespace orvane_studio::audio {
namespace {

TEST(SourceSlot, AReplacedSourceIsFreedByTheCommandSideOnly) {
    SourceSlot slot;
    slot.replace(testing::constant_source("old", 1000, 0.1f, 0.1f));
    std::weak_ptr<const Source> old = slot.share();

    // A render call holds its share while the command side replaces the source.
    std::shared_ptr<const Source> rendering = slot.try_share();
    ASSERT_TRUE(rendering);
    slot.replace(testing::constant_source("new", 10, 0.2f, 0.2f));
    EXPECT_EQ(slot.share()->id, "new");
    EXPECT_EQ(slot.retired(), 1u);

    {
        // The render call ends: its share goes without freeing anything.
        const orvane::testing::AllocationCounter counter;
        // Dropping this share leaves the retired list as the last holder, so the samples are not
        // freed here.
        rendering.reset();
        EXPECT_EQ(counter.count(), 0);
    }
    EXPECT_FALSE(old.expired()) << "kept on the retired list";

    slot.collect();
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(slot.retired(), 0u);
}

TEST(SourceSlot, ASourceNobodyRendersIsFreedAtOnce) {
    SourceSlot slot;
    EXPECT_EQ(slot.try_share(), nullptr);
    slot.replace(testing::constant_source("a", 10, 0, 0));
    std::weak_ptr<const Source> a = slot.share();
    // Clearing retires "a" and collects in the same call, so no separate `collect` is needed.
    slot.replace(nullptr);
    EXPECT_TRUE(a.expired());
    EXPECT_EQ(slot.share(), nullptr);
    EXPECT_EQ(slot.retired(), 0u);
}

}  // namespace
}  // namespace orvane_studio::audio
