#include "studio/src/decode/decode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "engine/testing/temp_folder.h"
#include "engine/testing/wav_bytes.h"

namespace orvane_studio::decode {
namespace {

const std::string kNotAudio = "this file is not an audio format Orvane can read";

std::string fixture(const std::string& name) {
    return std::string(ORVANE_DECODE_FIXTURES) + "/" + name;
}

std::vector<std::uint8_t> textBytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

double rms(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
}

// The largest distance between `samples` and amplitude * sin(2 pi f i / rate).
double sineError(const std::vector<float>& samples, double amplitude, double frequency,
                 double rate) {
    double worst = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double expected =
            amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(i) / rate);
        worst = std::max(worst, std::abs(samples[i] - expected));
    }
    return worst;
}

TEST(DecodeFile, A44100HzFileIsResampledToTheOutputRate) {
    // 4410 frames at 44100 Hz read at 48000 Hz: ratio 0.91875, 4800 frames,
    // and the sine keeps its pitch (1 kHz at the new rate).
    const DecodeResult result = decode_file(fixture("mono_44100.wav"), 48000.0f);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.audio.left.size(), 4800u);
    EXPECT_LT(sineError(result.audio.left, 0.125, 1000.0, 48000.0), 0.005);
}

TEST(DecodeFile, AMonoFileGivesTheSameSamplesOnBothChannels) {
    const DecodeResult result = decode_file(fixture("mono_44100.wav"), 44100.0f);
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_EQ(result.audio.left.size(), 4410u);
    EXPECT_EQ(result.audio.left, result.audio.right);
    EXPECT_GT(rms(result.audio.left, 0, 4410), 0.08);
}

TEST(DecodeFile, FrameCountFollowsTheRequestedRate) {
    // A 48000 Hz file of 4800 frames: resampled only when the rates differ by
    // more than half a hertz.
    struct Case {
        float rate;
        std::size_t frames;
    };
    for (const Case& c : {Case{48000.0f, 4800}, Case{48000.4f, 4800}, Case{47999.6f, 4800},
                          Case{47999.0f, 4799}, Case{44100.0f, 4410}, Case{96000.0f, 9600}}) {
        SCOPED_TRACE(c.rate);
        const DecodeResult result = decode_file(fixture("stereo_48000.wav"), c.rate);
        ASSERT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(result.audio.left.size(), c.frames);
        EXPECT_EQ(result.audio.right.size(), c.frames);
    }
}

TEST(DecodeFile, A48000HzFileAtA48000HzOutputIsUnchanged) {
    const DecodeResult result = decode_file(fixture("stereo_48000.wav"), 48000.0f);
    ASSERT_TRUE(result.ok()) << result.error;
    // 16-bit samples: within a step or two of the generated sines.
    EXPECT_LT(sineError(result.audio.left, 0.5, 1000.0, 48000.0), 1e-4);
    EXPECT_LT(sineError(result.audio.right, 0.25, 1000.0, 48000.0), 1e-4);
}

TEST(DecodeFile, A51FileKeepsItsFirstTwoChannels) {
    const DecodeResult result = decode_file(fixture("surround_51.wav"), 48000.0f);
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_EQ(result.audio.left.size(), 960u);
    for (std::size_t i = 0; i < 960; ++i) {
        ASSERT_NEAR(result.audio.left[i], 0.1f, 1e-3) << i;
        ASSERT_NEAR(result.audio.right[i], 0.2f, 1e-3) << i;
    }
}

TEST(DecodeFile, EveryContainerAndCodecDecodes) {
    // The same 0.1 s stereo tone (4800 frames at 48000 Hz; left amplitude 0.5,
    // right 0.25) in every format. Lossless ones come back sample for sample;
    // lossy ones keep their length within a frame of the codec and their levels.
    struct Case {
        const char* file;
        bool lossless;
    };
    for (const Case& c :
         {Case{"stereo_48000.wav", true}, Case{"stereo.aiff", true}, Case{"stereo.flac", true},
          Case{"stereo.caf", true}, Case{"stereo.mka", true}, Case{"stereo_adpcm.wav", false},
          Case{"stereo.mp3", false}, Case{"stereo.ogg", false}, Case{"stereo.m4a", false}}) {
        SCOPED_TRACE(c.file);
        const DecodeResult result = decode_file(fixture(c.file), 48000.0f);
        ASSERT_TRUE(result.ok()) << result.error;
        const auto& audio = result.audio;
        ASSERT_EQ(audio.left.size(), audio.right.size());
        if (c.lossless) {
            ASSERT_EQ(audio.left.size(), 4800u);
            EXPECT_LT(sineError(audio.left, 0.5, 1000.0, 48000.0), 1e-4);
            EXPECT_LT(sineError(audio.right, 0.25, 1000.0, 48000.0), 1e-4);
        } else {
            ASSERT_NEAR(double(audio.left.size()), 4800.0, 1152.0);
            // Levels away from the edges, where encoders fade in and out.
            EXPECT_NEAR(rms(audio.left, 1200, 3600), 0.5 / std::numbers::sqrt2, 0.02);
            EXPECT_NEAR(rms(audio.right, 1200, 3600), 0.25 / std::numbers::sqrt2, 0.02);
        }
    }
}

TEST(DecodeFile, ALongFileIsCutAtTenMinutes) {
    // 20 minutes at 1000 Hz: decoding stops after the packet that crosses
    // 600 s, so a little over 600000 frames come back, from the file's start
    // (WAV packets hold 64 KiB: 16384 frames of one 32-bit channel).
    std::vector<float> ramp(1200 * 1000);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i % 1000) / 1000.0f;
    orvane::testing::TempFolder folder;
    const std::string path = folder.write("long.wav", orvane::testing::floatWav(ramp, {}, 1000));
    const DecodeResult result = decode_file(path, 1000.0f);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_GT(result.audio.left.size(), 600000u);
    EXPECT_LE(result.audio.left.size(), 600000u + 16384u);
    EXPECT_EQ(result.audio.left[999], 0.999f);
    EXPECT_EQ(result.audio.left[600000], 0.0f);
}

TEST(DecodeFile, AnOversizedPacketIsCutPastTheLimit) {
    // Raw samples in Matroska can come as one block of any length: here 800 s
    // at 1000 Hz in a single packet. The output stops at the limit plus the
    // longest packet of any supported codec instead of taking all 800 s.
    orvane::testing::TempFolder folder;
    const std::string path = folder.file("one_block.mka");
    const std::string command =
        "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi "
        "-i aevalsrc=0.25:s=1000:d=800:n=800000 -c:a pcm_s16le '" +
        path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const DecodeResult result = decode_file(path, 1000.0f);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.audio.left.size(), std::size_t(600000 + kLongestPacket));
    EXPECT_EQ(result.audio.right.size(), result.audio.left.size());
    EXPECT_EQ(result.audio.left.back(), 0.25f);
}

TEST(DecodeFile, SamplesAreFiniteAndBounded) {
    // A float file can hold anything: not-a-number and infinities become
    // silence, and magnitudes beyond 4 are held at 4; ordinary hot samples
    // pass unchanged.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> left = {nan, inf, -inf, 1e30f, -1e30f, 1.5f, -3.9f, 0.25f};
    const std::vector<float> right = {0.5f, -nan, 4.5f, -4.5f, 2.0f, inf, 1e-30f, -1.0f};
    orvane::testing::TempFolder folder;
    const std::string path =
        folder.write("wild.wav", orvane::testing::floatWav(left, right, 48000));
    const DecodeResult result = decode_file(path, 48000.0f);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.audio.left,
              (std::vector<float>{0.0f, 0.0f, 0.0f, 4.0f, -4.0f, 1.5f, -3.9f, 0.25f}));
    EXPECT_EQ(result.audio.right,
              (std::vector<float>{0.5f, 0.0f, 4.0f, -4.0f, 2.0f, 0.0f, 1e-30f, -1.0f}));
}

TEST(DecodeFile, AFileThatResamplesToNothingHasNoAudio) {
    // One frame at 96 kHz is half a frame at 48 kHz: trunc(1 / 2) = 0.
    orvane::testing::TempFolder folder;
    const std::string path = folder.write("one.wav", orvane::testing::floatWav({0.5f}, {}, 96000));
    const DecodeResult result = decode_file(path, 48000.0f);
    EXPECT_EQ(result.error, "the file contains no audio");
    // At its own rate the frame is kept.
    EXPECT_EQ(decode_file(path, 96000.0f).audio.left, std::vector<float>{0.5f});
}

TEST(DecodeFile, EachPartOfAStreamIsResampledAtItsOwnRate) {
    // A chained Ogg and two joined MP3s: 1 s at 22050 Hz, then 1 s at
    // 48000 Hz. Each part keeps its length and its pitch at the output rate.
    orvane::testing::TempFolder folder;
    const auto part = [&](const std::string& arguments, int rate, int frequency,
                          const std::string& name) {
        const std::string path = folder.file(name);
        const std::string command =
            "ffmpeg -hide_banner -loglevel error -nostdin -y -bitexact -f lavfi -i "
            "sine=frequency=" +
            std::to_string(frequency) + ":sample_rate=" + std::to_string(rate) + ":duration=1 " +
            arguments + " '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return readAll(path);
    };
    const auto joined = [&](const std::string& name, std::vector<std::uint8_t> first,
                            const std::vector<std::uint8_t>& second) {
        first.insert(first.end(), second.begin(), second.end());
        return folder.write(name, first);
    };
    const std::string ogg = joined("chained.ogg", part("-c:a libvorbis", 22050, 500, "a.ogg"),
                                   part("-c:a libvorbis -serial_offset 7", 48000, 1000, "b.ogg"));
    const std::string mp3 =
        joined("joined.mp3", part("-c:a libmp3lame -write_xing 0", 22050, 500, "a.mp3"),
               part("-c:a libmp3lame -write_xing 0", 48000, 1000, "b.mp3"));
    for (const std::string& path : {ogg, mp3}) {
        SCOPED_TRACE(path);
        const DecodeResult result = decode_file(path, 48000.0f);
        ASSERT_TRUE(result.ok()) << result.error;
        // The encoders' delay and padding add a few thousand frames; one part
        // at the other's rate would be more than 50000 off.
        EXPECT_NEAR(double(result.audio.left.size()), 96000.0, 6000.0);
        // 500 Hz in the first second, 1000 Hz in the second: count zero crossings.
        const auto crossings = [&](std::size_t from, std::size_t to) {
            int n = 0;
            for (std::size_t i = from + 1; i < to; ++i)
                n += (result.audio.left[i - 1] < 0.0f) != (result.audio.left[i] < 0.0f);
            return n;
        };
        EXPECT_NEAR(crossings(12000, 36000), 500, 10);   // 0.5 s of 500 Hz
        EXPECT_NEAR(crossings(60000, 84000), 1000, 10);  // 0.5 s of 1000 Hz
    }
}

TEST(DecodeFile, FilesThatCannotBeDecodedGiveTheirErrorText) {
    orvane::testing::TempFolder folder;
    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {folder.file("missing.wav"), "No such file or directory (os error 2)"},
        {folder.path(), "Is a directory (os error 21)"},
        {fixture("text.wav"), kNotAudio},
        {folder.write("empty.wav", {}), kNotAudio},
        {fixture("video_only.mkv"), "the file has no audio track"},
        {fixture("opus.ogg"), "the file's codec (opus) is not supported"},
        // Every packet fails as malformed data: skipped, and nothing is left.
        {fixture("malformed.mka"), "the file contains no audio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const DecodeResult result = decode_file(c.path, 48000.0f);
        EXPECT_EQ(result.error, c.error);
        EXPECT_TRUE(result.audio.left.empty());
    }
}

TEST(DecodeFile, AFifoIsRefusedWithoutWaitingForAWriter) {
    orvane::testing::TempFolder folder;
    const std::string path = folder.file("pipe.wav");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(decode_file(path, 48000.0f).error, kNotAudio);
}

TEST(DecodeFile, RatesOutsideTheSaneRangeAreRefused) {
    const std::vector<float> tone(2000, 0.25f);
    orvane::testing::TempFolder folder;
    struct Case {
        std::uint32_t fileRate;
        float requested;
        std::string error;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        // One frame a second resampled to 48 kHz would make 48000 frames of each.
        {1, 48000.0f, "the file's sample rate of 1 Hz is not supported"},
        {999, 48000.0f, "the file's sample rate of 999 Hz is not supported"},
        {10000000, 48000.0f, "the file's sample rate of 10000000 Hz is not supported"},
        {48000, 0.0f, "the requested sample rate is not supported"},
        {48000, -48000.0f, "the requested sample rate is not supported"},
        {48000, nan, "the requested sample rate is not supported"},
        {48000, infinity, "the requested sample rate is not supported"},
        {48000, 1.0f, "the requested sample rate is not supported"},
        {48000, 1.0e9f, "the requested sample rate is not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fileRate) + " Hz file at " + std::to_string(c.requested));
        const std::string path = folder.write(std::to_string(c.fileRate) + ".wav",
                                              orvane::testing::floatWav(tone, {}, c.fileRate));
        EXPECT_EQ(decode_file(path, c.requested).error, c.error);
    }
    // The edges of the range are accepted.
    for (std::uint32_t rate : {1000u, 384000u}) {
        const std::string path =
            folder.write("edge.wav", orvane::testing::floatWav(tone, {}, rate));
        const DecodeResult result = decode_file(path, float(rate));
        ASSERT_TRUE(result.ok()) << rate << ": " << result.error;
        EXPECT_EQ(result.audio.left.size(), tone.size());
    }
}

TEST(DecodeFile, FilesThatReferToOtherResourcesAreRefused) {
    // A playlist, a concatenation script and a session description that all
    // name a readable audio file: none of them is followed.
    const std::string audio = fixture("stereo_48000.wav");
    orvane::testing::TempFolder folder;
    const std::string playlist =
        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nfile:" + audio + "\n#EXT-X-ENDLIST\n";
    const std::string concat = "ffconcat version 1.0\nfile '" + audio + "'\n";
    const std::string session =
        "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\n"
        "m=audio 5004 RTP/AVP 97\na=rtpmap:97 L16/48000/2\n";
    for (const auto& [name, text] :
         {std::pair{"list.m3u8", playlist}, std::pair{"list.wav", playlist},
          std::pair{"parts.ffconcat", concat}, std::pair{"parts.wav", concat},
          std::pair{"stream.sdp", session}}) {
        SCOPED_TRACE(name);
        const std::string path = folder.write(name, textBytes(text));
        EXPECT_EQ(decode_file(path, 48000.0f).error, kNotAudio);
    }
}

TEST(DecodeFile, TheContentDecidesTheFormatNotTheName) {
    // The extension is only a hint: a FLAC file named .dat, or with a name
    // that is not UTF-8, decodes as FLAC.
    orvane::testing::TempFolder folder;
    std::vector<std::uint8_t> flac;
    {
        FILE* file = std::fopen(fixture("stereo.flac").c_str(), "rb");
        ASSERT_NE(file, nullptr);
        int byte = 0;
        while ((byte = std::fgetc(file)) != EOF) flac.push_back(std::uint8_t(byte));
        std::fclose(file);
    }
    for (const char* name : {"tone.dat", "tone.\xff\xfe", "tone"}) {
        SCOPED_TRACE(name);
        const DecodeResult result = decode_file(folder.write(name, flac), 48000.0f);
        ASSERT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(result.audio.left.size(), 4800u);
    }
}

}  // namespace
}  // namespace orvane_studio::decode
