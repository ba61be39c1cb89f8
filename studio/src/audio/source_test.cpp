#include "studio/src/audio/source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/testing/allocation_counter.h"
#include "studio/src/audio/audio_testing.h"
#include "studio/src/audio/render.h"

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
    slot.replace(nullptr);
    EXPECT_TRUE(a.expired());
    EXPECT_EQ(slot.share(), nullptr);
    EXPECT_EQ(slot.retired(), 0u);
}

TEST(SourceSlot, RenderingWhileSourcesChangeFreesNothingOnTheAudioThread) {
    auto shared = testing::loaded(testing::passthrough_project());
    shared->playing.store(true);
    RenderState state(shared, 2, 48000.0f);

    std::atomic<bool> rendering{true};
    std::atomic<std::thread::id> audioThread{};
    std::atomic<int> freed{0}, freedOnAudioThread{0};
    // Sources that tell on which thread they are freed.
    const auto tracked = [&](int i) {
        return std::shared_ptr<const Source>(
            new Source{"s" + std::to_string(i), std::vector<float>(64 + i % 7, 0.1f),
                       std::vector<float>(64 + i % 7, 0.1f)},
            [&](const Source* source) {
                ++freed;
                if (std::this_thread::get_id() == audioThread.load()) ++freedOnAudioThread;
                delete source;
            });
    };

    std::thread audio([&] {
        audioThread = std::this_thread::get_id();
        std::vector<float> buffer(2 * 64);
        while (rendering.load()) render(*shared, state, buffer.data(), buffer.size(), 2, 48000.0f);
    });
    while (audioThread.load() == std::thread::id{}) std::this_thread::yield();
    const int replacements = 20000;
    for (int i = 0; i < replacements; ++i) shared->source.replace(tracked(i));
    rendering = false;
    audio.join();
    shared->source.replace(nullptr);

    EXPECT_EQ(freedOnAudioThread.load(), 0);
    EXPECT_EQ(freed.load(), replacements) << "every replaced source is freed in the end";
    EXPECT_EQ(shared->source.retired(), 0u);
}

}  // namespace
}  // namespace orvane_studio::audio
