/*
 * Calls transport() on an Audio started over a FakeBackend and checks the result in the atomics of
 * its Shared state, which keep their values from one call to the next within a test.
 */
#include "studio/src/audio/transport.h"

#include <gtest/gtest.h>

#include <limits>

#include "studio/src/audio/audio_testing.h"
#include "studio/src/audio/fake_backend.h"

namespace orvane_studio {
namespace {

using audio::Audio;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The error's text is recorded before std::get, which throws std::bad_variant_access on an Error
// and would not say why the start failed.
std::unique_ptr<Audio> startFake(std::shared_ptr<audio::FakeBackend> backend) {
    backend->set_devices({audio::testing::device("Out", {8000, 2, audio::SampleFormat::F32})}, 0);
    auto result = Audio::start_with(backend);
    if (auto* error = std::get_if<audio::Error>(&result)) ADD_FAILURE() << error->text;
    return std::get<std::unique_ptr<Audio>>(std::move(result));
}

TEST(Transport, WithoutAudio) {
    EXPECT_EQ(transport(nullptr, std::nullopt, {.play = true}), "audio unavailable");
    // An empty change still answers with the error, because the missing audio is noticed before
    // any field is looked at.
    EXPECT_EQ(transport(nullptr, "no audio output device", {}), "no audio output device");
}

TEST(Transport, LimitsTempoAndVolume) {
    auto backend = std::make_shared<audio::FakeBackend>();
    auto audio = startFake(backend);
    ASSERT_TRUE(audio);
    struct Case {
        std::optional<double> tempo;
        std::optional<float> volume;
        double storedTempo;
        float storedVolume;
    };
    // The rows run in order on one Audio. The third stores 96.5 and 0.25, and the rows after it
    // expect those same values, since an empty or non-finite field must leave them alone.
    const Case cases[] = {
        {10.0, -1.0f, 20.0, 0.0f},
        {500.0, 3.0f, 300.0, 2.0f},
        {96.5, 0.25f, 96.5, 0.25f},
        {std::nullopt, std::nullopt, 96.5, 0.25f},
        // Values that are not numbers leave what was stored.
        {kNaN, std::numeric_limits<float>::quiet_NaN(), 96.5, 0.25f},
        {kInf, std::numeric_limits<float>::infinity(), 96.5, 0.25f},
        {-kInf, -std::numeric_limits<float>::infinity(), 96.5, 0.25f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(transport(audio.get(), std::nullopt, {.volume = c.volume, .tempo = c.tempo}),
                  std::nullopt);
        EXPECT_EQ(audio->shared->tempo.load(), c.storedTempo);
        EXPECT_EQ(audio->shared->volume.load(), c.storedVolume);
    }
}

TEST(Transport, PlayFromStoppedRewinds) {
    auto backend = std::make_shared<audio::FakeBackend>();
    auto audio = startFake(backend);
    ASSERT_TRUE(audio);
    audio::Shared& shared = *audio->shared;
    // Puts all three positions at nonzero values, so that a rewind, or its absence, can be seen.
    const auto moved = [&] {
        shared.position.store(10);
        shared.sidechain_position.store(20);
        shared.beats.store(3.5);
    };
    const auto rewound = [&] {
        return shared.position.load() == 0 && shared.sidechain_position.load() == 0 &&
               shared.beats.load() == 0.0;
    };

    moved();
    transport(audio.get(), std::nullopt, {.play = true});
    EXPECT_TRUE(shared.playing.load());
    EXPECT_TRUE(rewound());

    // The play above has just set the positions to zero, so they are moved again before the
    // repeated play.
    moved();
    transport(audio.get(), std::nullopt, {.play = true});
    EXPECT_FALSE(rewound()) << "play while playing keeps the positions";

    transport(audio.get(), std::nullopt, {.play = false});
    EXPECT_FALSE(shared.playing.load());
    EXPECT_FALSE(rewound()) << "stop keeps the positions";

    // The positions still hold 10, 20 and 3.5 from the last moved(), as neither the repeated play
    // nor the stop touched them. Only this new start from stopped can bring them to zero.
    transport(audio.get(), std::nullopt, {.play = true, .bypass = true, .sidechain = false});
    EXPECT_TRUE(rewound());
    EXPECT_TRUE(shared.bypass.load());
    EXPECT_FALSE(shared.sidechain.load());
}

}  // namespace
}  // namespace orvane_studio
