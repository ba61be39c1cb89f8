/*
 * Drives Audio against FakeBackend, whose devices can be missing, refuse, throw or hang, and
 * checks both the answer to the caller and the stream left playing. `Started` sets the device list
 * and starts the Audio; the tests then change devices, report stream errors or swap sources, and
 * read back build counts, live streams, rendered samples and the Shared fields. The real audio
 * thread serves the requests, so effects that come without a reply are awaited by polling with a
 * limit.
 */
#include "studio/src/audio/audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "studio/src/audio/audio_testing.h"
#include "studio/src/audio/fake_backend.h"
#include "studio/src/audio/transport.h"

namespace orvane_studio::audio {
namespace {

using namespace std::chrono_literals;
using Spec = FakeBackend::DeviceSpec;

using testing::device;

// Flattens a result so that one comparison covers both outcomes; the "error: " prefix keeps an
// error text from passing for a device name.
std::string textOf(const Result<std::string>& result) {
    if (auto* error = std::get_if<Error>(&result)) return "error: " + error->text;
    return std::get<std::string>(result);
}

// The loops are synthesised at the output rate; a low one keeps start-up fast.
constexpr std::uint32_t kRate = 8000;
// Includes kRate, so a device with this range can also be opened when the first stream's rate of
// 8000 Hz is asked for.
const std::vector<ConfigRange> kAnyRate = {{2, 8000, 192000, SampleFormat::F32}};

// A constructor cannot end the test: a failed start is recorded and leaves `audio` null, so each
// test asserts it before going on.
struct Started {
    explicit Started(std::vector<Spec> devices, std::size_t defaultIndex = 0,
                     AudioOptions options = {}) {
        // Has to come before start_with, whose thread opens the default device at once.
        backend->set_devices(std::move(devices), defaultIndex);
        auto result = Audio::start_with(backend, options);
        if (auto* error = std::get_if<Error>(&result))
            ADD_FAILURE() << error->text;
        else
            audio = std::move(std::get<0>(result));
    }
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::unique_ptr<Audio> audio;
};

TEST(AudioStart, OpensTheDefaultOutputAndMakesTheLoops) {
    Started s({device("Speakers", {kRate, 2, SampleFormat::F32})});
    ASSERT_TRUE(s.audio);
    EXPECT_EQ(s.audio->device(), "Speakers");
    EXPECT_EQ(s.audio->rate, 8000.0f);
    std::vector<std::string> ids;
    for (const auto& loop : s.audio->loops) {
        ids.push_back(loop->id);
        // Two bars of four beats last 8 * 60 / 104 = 4.615 s, which at 8000 Hz is 36923 whole
        // frames.
        EXPECT_EQ(loop->left.size(), 36923u) << "two bars at 104 BPM";
        EXPECT_EQ(loop->right.size(), loop->left.size());
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"mix", "drums", "bass", "keys", "guitar"}));
    EXPECT_EQ(s.audio->shared->sidechain_source.share()->id, "kick");
    EXPECT_EQ(s.audio->source_id(), std::nullopt);
    ASSERT_TRUE(s.backend->playing());
    EXPECT_EQ(s.backend->playing()->rate, kRate);
}

TEST(AudioStart, Failures) {
    auto backend = std::make_shared<FakeBackend>();
    auto result = Audio::start_with(backend);
    ASSERT_TRUE(std::holds_alternative<Error>(result));
    EXPECT_EQ(std::get<Error>(result).text, "no audio output device");

    Spec broken = device("Broken", {kRate, 2, SampleFormat::F32});
    // The exception ends the audio thread before it replies. Its end of the channel closes with
    // it, so start_with returns without waiting for the timeout.
    broken.throws = true;
    backend->set_devices({broken}, 0);
    result = Audio::start_with(backend);
    ASSERT_TRUE(std::holds_alternative<Error>(result));
    EXPECT_EQ(std::get<Error>(result).text, "receiving on a closed channel")
        << "the audio thread ended without a word";

    Spec int16 = device("Old", {kRate, 2, SampleFormat::I16});
    backend->set_devices({int16}, 0);
    result = Audio::start_with(backend);
    ASSERT_TRUE(std::holds_alternative<Error>(result));
    EXPECT_EQ(std::get<Error>(result).text, "unsupported sample format I16");
}

TEST(AudioStart, ADeviceThatHangsEndsTheWaitWithoutKeepingAStream) {
    auto backend = std::make_shared<FakeBackend>();
    Spec hanging = device("Stuck", {kRate, 2, SampleFormat::F32});
    hanging.hangs = true;
    backend->set_devices({hanging}, 0);
    const auto before = std::chrono::steady_clock::now();
    auto result = Audio::start_with(backend, AudioOptions{200ms});
    // The limit lies between the 200 ms asked for and the default of 10 s, so a start that ignored
    // the option would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    ASSERT_TRUE(std::holds_alternative<Error>(result));
    EXPECT_EQ(std::get<Error>(result).text, "the audio output stopped");

    // When the device finally opens, nobody wants the stream any more.
    backend->release_hangs();
    // Waits up to 2 s. No live stream is also the state before the device opens, so the loop first
    // needs a build to be counted and then the stream to be gone.
    for (int i = 0; i < 200 && (backend->builds() == 0 || backend->live_streams() > 0); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(backend->builds(), 1);
    EXPECT_EQ(backend->live_streams(), 0);
}

TEST(AudioDevice, SwitchesAndFallsBack) {
    // The range allows the 8000 Hz asked for, so the expected failure is the build error and not
    // an unsuitable rate.
    Spec broken = device("Broken", {kRate, 2, SampleFormat::F32}, kAnyRate);
    broken.build_error = "device busy";
    Started s({device("Default", {kRate, 2, SampleFormat::F32}, kAnyRate),
               device("USB", {44100, 4, SampleFormat::F32},
                      {{1, 8000, 48000, SampleFormat::F32}, {4, 8000, 48000, SampleFormat::F32}}),
               device("Mono", {kRate, 1, SampleFormat::F32}), broken});
    ASSERT_TRUE(s.audio);

    // Later streams run at the first stream's rate, on the fewest channels from two.
    EXPECT_EQ(textOf(s.audio->set_device("USB")), "USB");
    EXPECT_EQ(s.audio->device(), "USB");
    EXPECT_EQ(s.backend->playing()->device, "USB");
    EXPECT_EQ(s.backend->playing()->rate, kRate);
    // USB offers 1 or 4 channels; 1 is below two, which leaves 4. Its own 44100 Hz gives way to
    // the 8000 Hz of the first stream.
    EXPECT_EQ(s.backend->playing()->channels, 4);
    EXPECT_EQ(s.backend->live_streams(), 1) << "the old stream is dropped first";

    // A device that is not there: playback resumes on the last good one.
    EXPECT_EQ(textOf(s.audio->set_device("Gone")), "error: Gone is not connected");
    EXPECT_EQ(s.audio->device(), "USB");
    EXPECT_EQ(s.backend->playing()->device, "USB");

    // The failed change to "Gone" did not touch the last good name, so this second failure returns
    // to USB as well.
    EXPECT_EQ(textOf(s.audio->set_device("Broken")), "error: device busy");
    EXPECT_EQ(s.backend->playing()->device, "USB");

    EXPECT_EQ(textOf(s.audio->set_device("Mono")), "Mono");
    EXPECT_EQ(s.backend->playing()->channels, 1);

    EXPECT_EQ(textOf(s.audio->set_device(std::nullopt)), "Default");
    EXPECT_EQ(s.audio->device(), "Default");
    EXPECT_EQ(s.backend->live_streams(), 1);
}

TEST(AudioDevice, FallsBackToTheDefaultWhenTheLastGoodDeviceIsGone) {
    Started s({device("Default", {kRate, 2, SampleFormat::F32}),
               device("USB", {kRate, 2, SampleFormat::F32})});
    ASSERT_TRUE(s.audio);
    EXPECT_EQ(textOf(s.audio->set_device("USB")), "USB");
    s.backend->set_devices({device("Default", {kRate, 2, SampleFormat::F32})}, 0);
    // One request makes three attempts here: "Other", then "USB" as the last good device, then the
    // default, which opens.
    EXPECT_EQ(textOf(s.audio->set_device("Other")), "error: Other is not connected");
    EXPECT_EQ(s.backend->playing()->device, "Default");
    EXPECT_EQ(s.audio->device(), "USB") << "the name of the last confirmed change stays";
}

TEST(AudioDevice, AnswersStoppedWhileNothingOpensAndOpensOnceADeviceIsBack) {
    Started s({device("Default", {kRate, 2, SampleFormat::F32})});
    ASSERT_TRUE(s.audio);
    // With no device and no default, the requested device and both fallbacks fail, which is the
    // one path that leaves the thread without a stream.
    s.backend->set_devices({}, std::nullopt);
    EXPECT_EQ(textOf(s.audio->set_device("USB")), "error: the audio output stopped");
    EXPECT_EQ(s.backend->live_streams(), 0);
    EXPECT_TRUE(s.audio->shared->output_down.load());
    // A second answer shows that the thread survived the first failure and still serves requests.
    EXPECT_EQ(textOf(s.audio->set_device(std::nullopt)), "error: the audio output stopped");
    EXPECT_EQ(s.audio->device(), "Default");

    // The audio thread is still there: the device back, a request opens it.
    s.backend->set_devices({device("USB", {kRate, 2, SampleFormat::F32}, kAnyRate)}, 0);
    EXPECT_EQ(textOf(s.audio->set_device("USB")), "USB");
    EXPECT_EQ(s.audio->device(), "USB");
    ASSERT_TRUE(s.backend->playing());
    EXPECT_EQ(s.backend->playing()->device, "USB");
    EXPECT_FALSE(s.audio->shared->output_down.load());
}

TEST(AudioDevice, StartingPlaybackOpensAFailedOutputAgain) {
    Started s({device("Default", {kRate, 2, SampleFormat::F32}),
               device("USB", {kRate, 2, SampleFormat::F32})});
    ASSERT_TRUE(s.audio);
    ASSERT_EQ(textOf(s.audio->set_device("USB")), "USB");
    // A constant 0.25 through a passthrough project makes the peak of a rendered block tell
    // whether sound gets through.
    testing::load(*s.audio->shared, testing::passthrough_project(), float(kRate));
    s.audio->set_source(testing::constant_source("c", 100, 0.25f, 0.25f));
    transport(s.audio.get(), std::nullopt, {.play = true});
    ::testing::internal::CaptureStderr();
    s.backend->stream_error("device unplugged");
    ::testing::internal::GetCapturedStderr();
    // Counted after the error, so the checks below see only what transport causes: no build for
    // playing on or stopping, one for starting again.
    const int builds = s.backend->builds();

    // Playing on does not reopen; stopping and starting again does, on the
    // device of the last change.
    transport(s.audio.get(), std::nullopt, {.play = true});
    transport(s.audio.get(), std::nullopt, {.play = false});
    EXPECT_EQ(s.backend->builds(), builds);
    transport(s.audio.get(), std::nullopt, {.play = true});
    // A reopen sends no reply, so the flag is polled, for 500 * 2 ms = 1 s at most.
    for (int i = 0; i < 500 && s.audio->shared->output_down.load(); ++i)
        std::this_thread::sleep_for(2ms);
    EXPECT_FALSE(s.audio->shared->output_down.load());
    ASSERT_TRUE(s.backend->playing());
    EXPECT_EQ(s.backend->playing()->device, "USB");
    EXPECT_EQ(s.backend->live_streams(), 1);
    EXPECT_EQ(testing::peak(s.backend->render(64)), 0.25f) << "sound again";

    // With the output up, starting playback opens nothing.
    transport(s.audio.get(), std::nullopt, {.play = false});
    transport(s.audio.get(), std::nullopt, {.play = true});
    // Nothing announces that a reopen did not happen; the pause gives an unwanted one time to show
    // in the count, where the one extra build is the earlier reopen.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(s.backend->builds(), builds + 1);
}

TEST(AudioDevice, AnAudioThreadThatBrokeAnswersStopped) {
    Spec broken = device("Broken", {kRate, 2, SampleFormat::F32});
    broken.throws = true;
    Started s({device("Default", {kRate, 2, SampleFormat::F32}), broken});
    ASSERT_TRUE(s.audio);
    // The exception destroys the request with its reply sender, so this wait ends on a closed
    // channel. The next call fails earlier, at the send, because the thread and its receiver are
    // gone.
    EXPECT_EQ(textOf(s.audio->set_device("Broken")), "error: the audio output stopped");
    EXPECT_EQ(textOf(s.audio->set_device(std::nullopt)), "error: the audio output stopped");
    // The stream on "Default" was dropped before "Broken" was tried, and the thread ended before
    // any fallback.
    EXPECT_EQ(s.backend->live_streams(), 0);
}

TEST(AudioDevice, AHangingOpenEndsTheWaitWithStopped) {
    Spec hanging = device("Stuck", {kRate, 2, SampleFormat::F32});
    hanging.hangs = true;
    Started s({device("Default", {kRate, 2, SampleFormat::F32}), hanging}, 0, AudioOptions{200ms});
    ASSERT_TRUE(s.audio);
    // The same 200 ms limit that applies to start-up ends this wait, while the audio thread is
    // still inside the opening.
    EXPECT_EQ(textOf(s.audio->set_device("Stuck")), "error: the audio output stopped");
    // Lets the detached audio thread out of the opening, where it would otherwise stay blocked
    // after the test.
    s.backend->release_hangs();
}

TEST(AudioDevice, AChangeSilencesHeldNotes) {
    Started s(
        {device("A", {kRate, 2, SampleFormat::F32}), device("B", {kRate, 2, SampleFormat::F32})});
    ASSERT_TRUE(s.audio);
    testing::load(*s.audio->shared, testing::synth_project(), s.audio->rate);
    // With no phrase chosen, the note sent by hand is the one that is heard.
    s.audio->shared->phrase.store(kNoPhrase);
    ov_engine_send_event(s.audio->shared->engine, OV_EVENT_NOTE_ON, 60, 1.0f);
    EXPECT_GT(testing::peak(s.backend->render(2000)), 0.01f) << "the note sounds";
    EXPECT_EQ(textOf(s.audio->set_device("B")), "B");
    // 16000 frames are two seconds at 8000 Hz. The note never gets a note-off from the test, so
    // the silence after the fade comes from the device change.
    s.backend->render(kRate * 2);  // the release fades
    EXPECT_LT(testing::peak(s.backend->render(500)), 1e-4f);
}

TEST(AudioSource, SetSourceRewindsAndNamesIt) {
    Started s({device("A", {kRate, 2, SampleFormat::F32})});
    ASSERT_TRUE(s.audio);
    testing::load(*s.audio->shared, testing::passthrough_project(), s.audio->rate);
    s.audio->set_source(s.audio->loops[1]);
    EXPECT_EQ(s.audio->source_id(), "drums");
    s.audio->shared->playing.store(true);
    const std::vector<float> first = s.backend->render(300);
    // The position counts frames: 300 rendered from the start leave it at 300.
    EXPECT_EQ(s.audio->shared->position.load(), 300u);
    EXPECT_EQ(s.audio->shared->sidechain_position.load(), 0u) << "no sidechain input";

    // The same source again: the rewind must not depend on the source being a different one, and
    // an equal block proves that playing restarts at frame 0.
    s.audio->set_source(s.audio->loops[1]);
    EXPECT_EQ(s.audio->shared->position.load(), 0u);
    EXPECT_EQ(s.backend->render(300), first) << "plays from the start again";
}

}  // namespace
}  // namespace orvane_studio::audio
