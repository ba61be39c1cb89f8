// The live engine: loads under the audio lock that empty the meter-slot cache,
// the audio rule without a device, and loads while the output renders.
#include "studio/src/engine/live.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "studio/src/audio/fake_backend.h"
#include "studio/src/engine/engine.h"
#include "studio/src/engine/testing/fake_audio.h"
#include "studio/src/engine/testing/projects.h"

namespace orvane_studio {
namespace {

// Meter values of the live engine as the meters command reads them: the audio
// lock, then the cache's lock.
std::vector<float> meters(EngineState& state, const std::vector<std::string>& names) {
    const std::lock_guard<std::mutex> audio(state.audio->lock);
    const std::lock_guard<std::mutex> cache(state.meter_slots.lock);
    return engine::meter_values(state.audio->shared->engine, state.meter_slots.slots, names);
}

class LiveEngine : public ::testing::Test {
protected:
    std::shared_ptr<audio::FakeBackend> backend = std::make_shared<audio::FakeBackend>();
    EngineState state;

    void SetUp() override {
        state.audio = engine::testing::fake_audio(backend);
        ASSERT_TRUE(state.audio);
        // A loud input playing into the effect.
        state.audio->set_source(std::make_shared<const audio::Source>(
            audio::Source{"loud", std::vector<float>(4800, 0.9f), std::vector<float>(4800, 0.9f)}));
        state.audio->shared->playing = true;
    }
    // Plays `blocks` device buffers of 480 frames.
    void play(int blocks) {
        for (int i = 0; i < blocks; ++i) ASSERT_FALSE(backend->render(480).empty());
    }
};

TEST(LiveEngineWithoutAudio, LoadsAnswerTheAudioErrorAndLoadNothing) {
    EngineState state;
    EXPECT_EQ(load_engine(state, "", engine::testing::project()), "audio unavailable");
    state.audio_error = "no audio output device";
    EXPECT_EQ(load_engine(state, "", engine::testing::project()), "no audio output device");
}

TEST_F(LiveEngine, EveryLoadEmptiesTheMeterSlotCacheSoANewGraphsMeterIsRead) {
    ASSERT_EQ(load_engine(state, "", engine::testing::project(false)), std::nullopt);
    play(20);
    EXPECT_EQ(meters(state, {"c.gr"}), std::vector<float>{0.0f}) << "no compressor yet";

    // Loaded behind the cache's back, the compressor's meter stays unread:
    // the cache remembers that the name had no meter.
    {
        const std::lock_guard<std::mutex> audio(state.audio->lock);
        ASSERT_EQ(
            engine::load_into(state.audio->shared->engine, engine::testing::project(true), ""),
            std::nullopt);
    }
    play(100);
    EXPECT_EQ(meters(state, {"c.gr"}), std::vector<float>{0.0f});

    // load_engine empties the cache: the new graph's meter is read.
    ASSERT_EQ(load_engine(state, "", engine::testing::project(true)), std::nullopt);
    play(100);
    EXPECT_GT(meters(state, {"c.gr"})[0], 1.0f);

    // A failed load empties it too and keeps the project playing.
    const std::optional<std::string> error = load_engine(state, "", "{\"orvane\": 0");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->rfind("project.json is not valid JSON: ", 0), 0u);
    EXPECT_TRUE(state.meter_slots.slots.empty());
    play(10);
    EXPECT_GT(meters(state, {"c.gr"})[0], 1.0f);
    EXPECT_EQ(load_engine(state, std::string("a\0", 2), engine::testing::project()),
              "nul byte found in provided data at position: 1");
}

TEST_F(LiveEngine, ProjectsLoadWhileTheOutputRendersAndMetersAreRead) {
    std::atomic<bool> done{false};
    std::atomic<int> renders{0}, reads{0};
    std::thread device([&] {
        for (; !done.load(); ++renders) backend->render(256);
    });
    std::thread page([&] {
        for (; !done.load(); ++reads) meters(state, {"c.gr", "out.peak"});
    });
    // Loads go on until both other threads have worked beside them.
    for (int i = 0; (i < 40 || renders < 20 || reads < 20) && !HasFailure(); ++i)
        EXPECT_EQ(load_engine(state, "", engine::testing::project(i % 2 == 0)), std::nullopt);
    done = true;
    device.join();
    page.join();
    // A project without the compressor: its graph plays.
    ASSERT_EQ(load_engine(state, "", engine::testing::project(false)), std::nullopt);
    play(5);
    EXPECT_EQ(meters(state, {"c.gr"}), std::vector<float>{0.0f});
    EXPECT_GT(meters(state, {"out.peak"})[0], 0.5f);
    const std::lock_guard<std::mutex> audio(state.audio->lock);
    ov_engine_collect_garbage(state.audio->shared->engine);
}

}  // namespace
}  // namespace orvane_studio
