// The audio output on a real sound server: a private PulseAudio with null
// sinks, whose monitors show what the studio plays.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "studio/src/audio/audio.h"
#include "studio/src/audio/audio_testing.h"
#include "studio/src/audio/pulse_server.h"
#include "studio/src/audio/rtaudio_backend.h"
#include "studio/src/audio/stream.h"
#include "studio/src/audio/transport.h"

namespace orvane_studio::audio {
namespace {

using namespace std::chrono_literals;
using testing::PulseServer;

const std::vector<PulseServer::Sink> kSinks = {{"stereo_out", "StereoOut", 2},
                                               {"mono_out", "MonoOut", 1}};
constexpr int kRecordRate = 44100;

class Pulse : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::pulse_installed()) GTEST_SKIP() << "pulseaudio and parec are not installed";
        server_ = std::make_unique<PulseServer>(kSinks);
        ASSERT_TRUE(server_->ready()) << server_->failure();
    }

    std::unique_ptr<PulseServer> server_;
};

// The loudest 100 ms window of `samples`.
double loudest(const std::vector<float>& samples, std::size_t channels) {
    const std::size_t window = kRecordRate / 10 * channels;
    double best = 0.0;
    for (std::size_t begin = 0; begin + window <= samples.size(); begin += window)
        best = std::max(best, testing::rms(samples, begin, window));
    return best;
}

// Whether a 100 ms window of the second that follows now is louder than
// `level`; stops listening at the first one that is.
bool loudWithinASecond(const PulseServer::Recorder& recorder, double level) {
    const std::size_t from = recorder.frames();
    const std::size_t window = kRecordRate / 10;
    for (std::size_t w = 0; w < 10; ++w) {
        const std::vector<float> samples = recorder.wait_for(from + w * window, window, 5s);
        if (testing::rms(samples, 0, samples.size()) > level) return true;
    }
    return false;
}

// What a monitor records in the `frames` frames that follow now.
std::vector<float> next(const PulseServer::Recorder& recorder, std::size_t frames) {
    return recorder.wait_for(recorder.frames(), frames, 5s);
}

TEST_F(Pulse, ListsTheSinksWithTheDefaultFirst) {
    RtAudioBackend backend;
    const AudioDevices devices = output_devices(backend);
    EXPECT_EQ(devices.default_device, "StereoOut");
    EXPECT_EQ(devices.devices, (std::vector<std::string>{"StereoOut", "MonoOut"}))
        << "monitors have no output";
}

TEST_F(Pulse, PlaysTheMixLoopStopsAndMovesToAMonoSink) {
    const auto stereo = server_->record("stereo_out", 2, kRecordRate);
    const auto mono = server_->record("mono_out", 1, kRecordRate);
    ASSERT_TRUE(stereo && mono);

    auto started = Audio::start();
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Audio>>(started))
        << std::get<Error>(started).text;
    Audio& audio = *std::get<std::unique_ptr<Audio>>(started);
    EXPECT_EQ(audio.device(), "StereoOut");
    {
        const std::lock_guard<std::mutex> hold(audio.lock);
        testing::load(*audio.shared, testing::passthrough_project(), audio.rate);
    }
    audio.set_source(audio.loops[0]);
    ASSERT_EQ(audio.source_id(), "mix");

    // The monitors deliver their first samples late; from then on they keep up.
    ASSERT_FALSE(stereo->wait_for(0, 1, 5s).empty());
    ASSERT_FALSE(mono->wait_for(0, 1, 5s).empty());
    EXPECT_LT(loudest(next(*stereo, kRecordRate / 5), 2), 1e-4) << "silent until played";

    transport(&audio, std::nullopt, {.play = true});
    EXPECT_TRUE(loudWithinASecond(*stereo, 0.05)) << "sound within a second";

    transport(&audio, std::nullopt, {.play = false});
    std::this_thread::sleep_for(200ms);
    EXPECT_LT(loudest(next(*stereo, kRecordRate / 5), 2), 1e-4) << "stop silences the output";

    transport(&audio, std::nullopt, {.play = true});
    const Result<std::string> moved = audio.set_device("MonoOut");
    ASSERT_TRUE(std::holds_alternative<std::string>(moved)) << std::get<Error>(moved).text;
    EXPECT_EQ(std::get<std::string>(moved), "MonoOut");
    EXPECT_EQ(audio.device(), "MonoOut");
    const std::size_t stereoFrom = stereo->frames();
    EXPECT_TRUE(loudWithinASecond(*mono, 0.05)) << "the sound moved to the mono sink";
    EXPECT_LT(loudest(stereo->wait_for(stereoFrom, kRecordRate / 5, 5s), 2), 1e-4)
        << "and left the stereo sink";
}

}  // namespace
}  // namespace orvane_studio::audio
