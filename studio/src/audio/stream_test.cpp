/*
 * Runs open_stream and output_devices against a FakeBackend, so the devices and their failures are
 * whatever a test describes. A test hands Spec values and the index of the default device to
 * set_devices, opens a stream, and reads back from the backend what is playing. The stream and the
 * test share one Shared: the test sets the source and the playing flag, drives the output with
 * render, and then reads position, beats and output_down. Failures reach the tests in two ways, as
 * the Error held by the result of opening or through stream_error once a stream runs.
 */
#include "studio/src/audio/stream.h"

#include <gtest/gtest.h>

#include "studio/src/audio/audio_testing.h"
#include "studio/src/audio/fake_backend.h"

namespace orvane_studio::audio {
namespace {

using Spec = FakeBackend::DeviceSpec;

using testing::device;

// Success also gives a text, one that matches no expected error, so a stream that opens against
// expectation fails the comparison and shows which device it opened on.
std::string errorOf(const Result<OpenStream>& result) {
    if (auto* error = std::get_if<Error>(&result)) return error->text;
    return "(opened on " + std::get<OpenStream>(result).device + ")";
}

TEST(OpenStream, Failures) {
    Spec noOutput = device("Mic");
    noOutput.output = false;
    Spec int16 = device("Old", {44100, 2, SampleFormat::I16});
    // At 48000 Hz only the I16 range fits, because the F32 range ends at 44100. The spec has no
    // name, so the expected message calls the device "Audio output".
    Spec noFloat =
        device(std::nullopt, {44100, 2, SampleFormat::F32},
               {{2, 8000, 96000, SampleFormat::I16}, {2, 8000, 44100, SampleFormat::F32}});
    Spec badConfig = device("Bad");
    badConfig.config_error = "config refused";
    // The default configuration runs at 44100, so a request for 48000 cannot be met from it and
    // the ranges have to be read, which is where this device fails.
    Spec badRanges = device("Ranges", {44100, 2, SampleFormat::F32});
    badRanges.ranges_error = "ranges refused";
    Spec badBuild = device("Build");
    badBuild.build_error = "build refused";
    Spec badStart = device("Start");
    badStart.start_error = "start refused";

    // An empty `wanted` asks for the default device and an empty `rate` for the rate of its
    // default configuration. `defaultIndex` counts within `devices`.
    struct Case {
        const char* name;
        std::vector<Spec> devices;
        std::optional<std::size_t> defaultIndex;
        std::optional<std::string> listingError;
        std::optional<std::string> wanted;
        std::optional<std::uint32_t> rate;
        std::string error;
    };
    const Case cases[] = {
        {"no default device", {device("A")}, std::nullopt, {}, {}, {}, "no audio output device"},
        {"name not listed", {device("A")}, 0, {}, "B", {}, "B is not connected"},
        {"the name is an input's", {noOutput}, 0, {}, "Mic", {}, "Mic is not connected"},
        {"names match byte for byte",
         {device("Speakers")},
         0,
         {},
         "speakers",
         {},
         "speakers is not connected"},
        {"listing fails", {device("A")}, 0, "no listing", "A", {}, "no listing"},
        {"first stream not in floats", {int16}, 0, {}, {}, {}, "unsupported sample format I16"},
        {"no float range holds the rate",
         {noFloat},
         0,
         {},
         {},
         48000,
         "Audio output cannot play at 48000 Hz"},
        {"configuration unreadable", {badConfig}, 0, {}, {}, {}, "config refused"},
        {"ranges unreadable", {badRanges}, 0, {}, {}, 48000, "ranges refused"},
        {"stream not built", {badBuild}, 0, {}, {}, {}, "build refused"},
        {"stream not started", {badStart}, 0, {}, "Start", {}, "start refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBackend backend;
        backend.set_devices(c.devices, c.defaultIndex);
        backend.fail_listing(c.listingError);
        auto shared = std::make_shared<Shared>();
        EXPECT_EQ(errorOf(open_stream(backend, shared, c.wanted, c.rate)), c.error);
        // The temporary result is gone by now, so a count above 0 would be a stream that outlived
        // its failed opening. This matters most for "stream not started", where the stream was
        // already built when the error came.
        EXPECT_EQ(backend.live_streams(), 0);
    }
}

// Each case asks for 48000 Hz. A default configuration in floats at that rate is taken as it is,
// even mono beside a stereo range. Otherwise the F32 ranges that contain 48000 compete: the fewest
// channels from two up win, so 1, 6, 2 and 4 give 2, while 8 and 4 give 4. Mono is taken when
// nothing else fits.
TEST(OpenStream, ChannelsForTheWantedRate) {
    const auto f32 = SampleFormat::F32;
    struct Case {
        const char* name;
        OutputConfig config;
        std::vector<ConfigRange> ranges;
        std::uint16_t channels;
    };
    // In "rate bounds included" the three-channel range stops at 47999, one short, and the range
    // from 48000 to 48000 still counts. In the last case the default has the right rate but the
    // wrong format, so the six-channel float range wins over stereo in I32.
    const Case cases[] = {
        {"the default configuration has the rate", {48000, 1, f32}, {{2, 8000, 96000, f32}}, 1},
        {"stereo beats mono and more channels",
         {44100, 2, f32},
         {{1, 8000, 96000, f32},
          {6, 8000, 96000, f32},
          {2, 48000, 48000, f32},
          {4, 8000, 96000, f32}},
         2},
        {"fewest channels from two up",
         {44100, 8, f32},
         {{8, 8000, 96000, f32}, {4, 8000, 96000, f32}},
         4},
        {"mono only", {44100, 2, f32}, {{1, 48000, 96000, f32}}, 1},
        {"rate bounds included",
         {44100, 2, f32},
         {{3, 8000, 47999, f32}, {5, 48000, 48000, f32}},
         5},
        {"other formats left out",
         {48000, 2, SampleFormat::I32},
         {{2, 8000, 96000, SampleFormat::I32}, {6, 8000, 96000, f32}},
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBackend backend;
        backend.set_devices({device("Out", c.config, c.ranges)}, 0);
        auto shared = std::make_shared<Shared>();
        auto opened = open_stream(backend, shared, std::nullopt, 48000);
        ASSERT_TRUE(std::holds_alternative<OpenStream>(opened)) << errorOf(opened);
        EXPECT_EQ(std::get<OpenStream>(opened).rate, 48000.0f);
        // Has to stop the test on failure, since the next lines dereference the result.
        ASSERT_TRUE(backend.playing());
        EXPECT_EQ(backend.playing()->channels, c.channels);
        EXPECT_EQ(backend.playing()->rate, 48000u);
    }
}

TEST(OpenStream, FirstStreamUsesTheDefaultConfiguration) {
    FakeBackend backend;
    // The default is the second device, so taking the first one listed would show in the name, the
    // rate and the channels. Its six channels are kept, not reduced to stereo, and 10 rendered
    // frames therefore make 60 samples.
    backend.set_devices({device("A"), device(std::nullopt, {44100, 6, SampleFormat::F32})}, 1);
    auto shared = std::make_shared<Shared>();
    auto opened = open_stream(backend, shared, std::nullopt, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<OpenStream>(opened)) << errorOf(opened);
    const OpenStream& stream = std::get<OpenStream>(opened);
    EXPECT_EQ(stream.device, "Audio output") << "unreadable name";
    EXPECT_EQ(stream.rate, 44100.0f);
    EXPECT_EQ(backend.playing()->channels, 6);
    EXPECT_EQ(backend.live_streams(), 1);
    // The stream renders the live engine of the shared state.
    EXPECT_EQ(backend.render(10), std::vector<float>(60, 0.0f));
}

TEST(OpenStream, StreamErrorsAreReportedOnStandardError) {
    FakeBackend backend;
    backend.set_devices({device("A")}, 0);
    auto opened = open_stream(backend, std::make_shared<Shared>(), "A", std::nullopt);
    ASSERT_TRUE(std::holds_alternative<OpenStream>(opened));
    ::testing::internal::CaptureStderr();
    // A text is left out only when it equals the one just before it. The five errors make three
    // lines: the second and third "write error" are dropped, but the second "device unplugged" is
    // written because another text came in between.
    for (const char* text :
         {"device unplugged", "write error", "write error", "write error", "device unplugged"})
        backend.stream_error(text);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[studio] audio error: device unplugged\n"
              "[studio] audio error: write error\n"
              "[studio] audio error: device unplugged\n")
        << "a failure repeated on every buffer is written once";
    EXPECT_EQ(backend.live_streams(), 1) << "nothing else happens";
}

TEST(OpenStream, AFailedStreamRendersSilenceAndHoldsTheTransport) {
    // After the stream's error the callback does no more work: silence, no
    // engine call, no transport step, and the output counts as down.
    FakeBackend backend;
    backend.set_devices({device("A")}, 0);
    // With this gain of 0.0 the source passes unchanged, so its 0.5 comes out as a peak of 0.5
    // below.
    auto shared = testing::loaded(testing::gain_project(0.0));
    auto opened = open_stream(backend, shared, "A", std::nullopt);
    ASSERT_TRUE(std::holds_alternative<OpenStream>(opened));
    shared->source.replace(testing::constant_source("c", 1000, 0.5f, -0.5f));
    shared->playing.store(true);
    EXPECT_EQ(testing::peak(backend.render(256)), 0.5f);
    // Taken after a render that moved the transport, so that the comparison after the error can
    // tell a held value from one that never moved.
    const double beats = shared->beats.load();
    EXPECT_GT(beats, 0.0);
    EXPECT_FALSE(shared->output_down.load());

    ::testing::internal::CaptureStderr();
    // The capture around this call only keeps the report out of the test's own output; the text is
    // thrown away.
    backend.stream_error("the server went away");
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(shared->output_down.load());
    // 256 frames on two channels make 512 samples.
    EXPECT_EQ(backend.render(256, 7.0f), std::vector<float>(512, 0.0f));
    EXPECT_EQ(shared->beats.load(), beats);
    // These are the 256 frames rendered before the error; had the second render advanced the
    // source too, the position would be 512.
    EXPECT_EQ(shared->position.load(), 256u);
}

TEST(OutputDevices, DefaultAndOutputsInListedOrder) {
    Spec mic = device("Mic");
    mic.output = false;
    FakeBackend backend;
    // The index 3 counts all the devices, inputs and unnamed ones included, so it means "HDMI".
    // The list drops the input and the device without a name, but keeps both devices called "USB".
    backend.set_devices({device("USB"), mic, device(std::nullopt), device("HDMI"), device("USB")},
                        3);
    AudioDevices devices = output_devices(backend);
    EXPECT_EQ(devices.default_device, "HDMI");
    EXPECT_EQ(devices.devices, (std::vector<std::string>{"USB", "HDMI", "USB"}));

    // The default device is found without the listing, so a failed listing empties the list and
    // leaves the default's name.
    backend.fail_listing("busy");
    devices = output_devices(backend);
    EXPECT_EQ(devices.default_device, "HDMI");
    EXPECT_TRUE(devices.devices.empty());

    backend.set_devices({device(std::nullopt)}, 0);
    // The listing error set above stays until it is cleared; otherwise the empty list expected
    // below would prove nothing about unnamed devices.
    backend.fail_listing(std::nullopt);
    devices = output_devices(backend);
    EXPECT_EQ(devices.default_device, std::nullopt) << "unreadable name";
    EXPECT_TRUE(devices.devices.empty());

    // Having no default device gives the same empty name as a default whose name cannot be read.
    backend.set_devices({}, std::nullopt);
    EXPECT_EQ(output_devices(backend).default_device, std::nullopt);
}

}  // namespace
}  // namespace orvane_studio::audio
