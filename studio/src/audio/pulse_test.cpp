// The audio output on a real sound server: a private PulseAudio with null
// sinks, whose monitors show what the studio plays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "studio/src/audio/audio.h"
#include "studio/src/audio/audio_testing.h"
#include "studio/src/audio/pulse_server.h"
#include "studio/src/audio/rtaudio_backend.h"
#include "studio/src/audio/stream.h"
#include "studio/src/audio/transport.h"

// RtAudio's PulseAudio probing leaves small allocations of the PulseAudio
// client library behind, outside our reach; the leak checker skips them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpulse.so\nleak:librtaudio.so\n";
}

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
        if (!testing::pulse_installed())
            GTEST_SKIP() << "pulseaudio, parec and pactl are not installed";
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

// CPU time in seconds that this process's threads named `name` have used.
double threadSeconds(const std::string& name) {
    double ticks = 0.0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string threadName;
        if (!std::getline(comm, threadName) || threadName != name) continue;
        std::ifstream statFile(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), {});
        // After the name in parentheses: state, then fields 4 to 13, then
        // user time and system time.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 13; ++i) fields >> field;
        double user = 0.0, system = 0.0;
        fields >> user >> system;
        ticks += user + system;
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// Plays the mix loop through the engine on the default sink.
std::unique_ptr<Audio> startPlaying() {
    auto started = Audio::start();
    if (auto* error = std::get_if<Error>(&started)) {
        ADD_FAILURE() << error->text;
        return nullptr;
    }
    auto audio = std::move(std::get<std::unique_ptr<Audio>>(started));
    {
        const std::lock_guard<std::mutex> hold(audio->lock);
        testing::load(*audio->shared, testing::passthrough_project(), audio->rate);
    }
    audio->set_source(audio->loops[0]);
    transport(audio.get(), std::nullopt, {.play = true});
    return audio;
}

// After the output went away: within 100 ms the transport stands still, and
// over the next second the render thread does next to no work.
void expectIdleAfterLoss(Audio& audio) {
    std::this_thread::sleep_for(100ms);
    const double beats = audio.shared->beats.load();
    const double cpu = threadSeconds("orvane-render");
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(audio.shared->beats.load(), beats) << "the transport stopped";
    EXPECT_LT(threadSeconds("orvane-render") - cpu, 0.05) << "CPU seconds of the render thread";
    EXPECT_TRUE(audio.shared->output_down.load());
}

TEST_F(Pulse, ASinkUnloadedMidPlayStopsTheWorkAndASinkLoadedAgainPlays) {
    const auto before = server_->record("stereo_out", 2, kRecordRate);
    ASSERT_TRUE(before);
    const auto audio = startPlaying();
    ASSERT_TRUE(audio);
    ASSERT_TRUE(loudWithinASecond(*before, 0.05));

    ASSERT_TRUE(server_->remove_sinks());
    expectIdleAfterLoss(*audio);
    const Result<std::string> none = audio->set_device("StereoOut");
    ASSERT_TRUE(std::holds_alternative<Error>(none));
    EXPECT_EQ(std::get<Error>(none).text, "the audio output stopped");

    ASSERT_TRUE(server_->add_sink(kSinks[0]));
    const auto after = server_->record("stereo_out", 2, kRecordRate);
    ASSERT_TRUE(after);
    ASSERT_FALSE(after->wait_for(0, 1, 5s).empty());
    const Result<std::string> back = audio->set_device("StereoOut");
    ASSERT_TRUE(std::holds_alternative<std::string>(back)) << std::get<Error>(back).text;
    EXPECT_EQ(std::get<std::string>(back), "StereoOut");
    EXPECT_TRUE(loudWithinASecond(*after, 0.05)) << "the monitor carries sound again";
}

TEST_F(Pulse, AKilledServerStopsTheWorkAndANewOnePlaysOnTheNextStart) {
    auto before = server_->record("stereo_out", 2, kRecordRate);
    ASSERT_TRUE(before);
    const auto audio = startPlaying();
    ASSERT_TRUE(audio);
    ASSERT_TRUE(loudWithinASecond(*before, 0.05));

    server_->kill_now();
    before.reset();
    expectIdleAfterLoss(*audio);

    server_ = std::make_unique<PulseServer>(kSinks);
    ASSERT_TRUE(server_->ready()) << server_->failure();
    const auto after = server_->record("stereo_out", 2, kRecordRate);
    ASSERT_TRUE(after);
    ASSERT_FALSE(after->wait_for(0, 1, 5s).empty());
    transport(audio.get(), std::nullopt, {.play = false});
    transport(audio.get(), std::nullopt, {.play = true});
    EXPECT_TRUE(loudWithinASecond(*after, 0.05)) << "starting playback opened the output again";
    EXPECT_FALSE(audio->shared->output_down.load());
}

TEST_F(Pulse, ListsTheSinksWithTheDefaultFirst) {
    RtAudioBackend backend;
    const AudioDevices devices = output_devices(backend);
    EXPECT_EQ(devices.default_device, "StereoOut");
    EXPECT_EQ(devices.devices, (std::vector<std::string>{"StereoOut", "MonoOut"}))
        << "monitors have no output";

    ASSERT_TRUE(server_->remove_sinks());
    const AudioDevices none = output_devices(backend);
    EXPECT_EQ(none.default_device, std::nullopt);
    EXPECT_TRUE(none.devices.empty());
}

TEST_F(Pulse, StartsWithoutAnyDeviceOnlyToSayThereIsNone) {
    ASSERT_TRUE(server_->remove_sinks());
    auto started = Audio::start();
    ASSERT_TRUE(std::holds_alternative<Error>(started));
    EXPECT_EQ(std::get<Error>(started).text, "no audio output device");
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

    // With every sink gone neither the device asked for, nor the last good
    // one, nor a default opens: the output stops for good.
    ASSERT_TRUE(server_->remove_sinks());
    for (const char* name : {"StereoOut", "MonoOut"}) {
        const Result<std::string> stopped = audio.set_device(name);
        ASSERT_TRUE(std::holds_alternative<Error>(stopped));
        EXPECT_EQ(std::get<Error>(stopped).text, "the audio output stopped");
    }
    EXPECT_EQ(audio.device(), "MonoOut");
}

}  // namespace
}  // namespace orvane_studio::audio
