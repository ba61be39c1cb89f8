// Files that are damaged, cut short or hostile: each decodes as far as it can
// or answers one of the studio's own sentences, never the decoding library's
// words, and none makes the decoder hold more than ten minutes of output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/testing/allocation_counter.h"
#include "engine/testing/temp_folder.h"
#include "studio/src/decode/container.h"
#include "studio/src/decode/decode.h"

namespace orvane_studio::decode {
namespace {

using orvane::testing::TempFolder;
using Bytes = std::vector<std::uint8_t>;

constexpr float kRate = 48000.0f;

Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A PCM WAV header declaring `seconds` of `channels` at `rate`.
Bytes wavHeader(int channels, std::uint32_t rate, double seconds, int bits = 16) {
    const std::uint64_t align = std::uint64_t(channels) * bits / 8;
    const std::uint64_t data = std::uint64_t(seconds * rate) * align;
    Bytes header;
    header.reserve(44);
    const auto text = [&](const char* tag) { header.insert(header.end(), tag, tag + 4); };
    const auto number = [&](std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) header.push_back(std::uint8_t(value >> (8 * i)));
    };
    text("RIFF");
    number(std::min<std::uint64_t>(36 + data, UINT32_MAX), 4);
    text("WAVE");
    text("fmt ");
    number(16, 4);
    number(1, 2);  // integer PCM
    number(channels, 2);
    number(rate, 4);
    number(rate * align, 4);
    number(align, 2);
    number(bits, 2);
    text("data");
    number(std::min<std::uint64_t>(data, UINT32_MAX), 4);
    return header;
}

// The WAV header with its whole declared data as a hole in the file: the file
// takes no room, and reads as silence.
std::string sparseWav(const TempFolder& folder, const std::string& name, int channels,
                      std::uint32_t rate, double seconds) {
    const Bytes header = wavHeader(channels, rate, seconds);
    const std::string path = folder.write(name, header);
    const std::uint64_t data = std::uint64_t(seconds * rate) * channels * 2;
    EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(header.size() + data)), 0);
    return path;
}

// Runs the ffmpeg tool; the path it wrote.
std::string ffmpeg(const std::string& arguments, const std::string& path) {
    const std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y -bitexact " +
                                arguments + " '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}

TEST(DecodingBombs, StopAtTenMinutesOfOutputWithinBoundedMemory) {
    // Files that declare more than ten minutes: holes that read as silence,
    // and tiny files that decode to a lot. Decoding keeps 600 s at the output
    // rate (plus at most one packet), or what 1 GiB of the file holds when
    // that is less, and never holds much more than it keeps.
    TempFolder folder;
    const double capSeconds =
        double((detail::kMaxReadBytes - 44) / (8 * 2)) / 384000.0;  // 8 channels of 16 bits
    struct Case {
        std::string name;
        std::string path;
        double seconds;
    };
    const Case cases[] = {
        {"8 ch at 384 kHz, sparse", sparseWav(folder, "8ch.wav", 8, 384000, 610), capSeconds},
        {"1 ch at 1 kHz, tiny FLAC",
         ffmpeg("-f lavfi -i anullsrc=r=1000:cl=mono -t 700 -c:a flac", folder.file("1k.flac")),
         600.0},
        {"2 ch at 48 kHz, sparse", sparseWav(folder, "48k.wav", 2, 48000, 650), 600.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeResult result;
        long long peak = 0;
        {
            orvane::testing::AllocationCounter counter;
            result = decode_file(c.path, kRate);
            peak = counter.peak_bytes();
        }
        ASSERT_TRUE(result.ok()) << result.error;
        const double expected = std::trunc(c.seconds * kRate);
        EXPECT_GE(double(result.audio.left.size()), expected - kLongestPacket);
        EXPECT_LE(double(result.audio.left.size()), expected + kLongestPacket);
        EXPECT_EQ(result.audio.right.size(), result.audio.left.size());
        EXPECT_LT(peak, 300ll << 20) << "bytes held at once";
    }
}

// `bytes` with `count` bytes flipped at places in the middle half of the file
// (where the audio is, between the headers and the index) that `seed` picks.
Bytes flipped(Bytes bytes, std::uint32_t seed, int count) {
    std::mt19937 random(seed);
    const std::size_t quarter = bytes.size() / 4;
    for (int i = 0; i < count; ++i)
        bytes[quarter + random() % (2 * quarter)] ^= std::uint8_t(1 + random() % 255);
    return bytes;
}

// 3 s of a stereo tone in the format of `arguments`, made by the ffmpeg tool
// (its output is the same on every run).
std::string tone(const TempFolder& folder, const std::string& arguments, const std::string& name) {
    return ffmpeg(
        "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t)|0.25*sin(2*PI*660*t):"
        "c=stereo:s=48000:d=3' " +
            arguments,
        folder.file(name));
}

TEST(DamagedFiles, DecodeAsFarAsTheyCanOrSayWhatIsWrong) {
    // Seeded byte flips in the audio of short files lose the packets they hit
    // and nothing else: each decodes to as many frames as the ffmpeg tool
    // plays of it. Files without usable audio answer a sentence of the
    // studio's own.
    TempFolder folder;
    const auto damaged = [&](const std::string& arguments, const std::string& name,
                             std::uint32_t seed) {
        return folder.write("damaged-" + name,
                            flipped(readAll(tone(folder, arguments, name)), seed, 4));
    };
    const auto half = [&](const std::string& path) {
        Bytes bytes = readAll(path);
        bytes.resize(bytes.size() / 2);
        return folder.write("half-" + path.substr(path.rfind('/') + 1), bytes);
    };
    Bytes wide = wavHeader(255, 48000, 0.1);
    wide.resize(wide.size() + 4800 * 255 * 2);
    struct Case {
        std::string name;
        std::string path;
        std::size_t frames;  // of the decoded audio, or
        std::string error;   // the sentence when there is none
    };
    const Case cases[] = {
        {"AAC", damaged("-c:a aac -b:a 128k", "tone.m4a", 2), 142336, ""},
        {"ALAC", damaged("-c:a alac", "tone.caf", 2), 139904, ""},
        {"MP3", damaged("-c:a libmp3lame -b:a 128k", "tone.mp3", 3), 142848, ""},
        {"Ogg Vorbis", damaged("-c:a libvorbis -q:a 3", "tone.ogg", 2), 47104, ""},
        {"255 channels", folder.write("wide.wav", wide), 4800, ""},
        {"an empty FLAC",
         ffmpeg("-f lavfi -i anullsrc=r=48000:cl=stereo -t 0 -c:a flac", folder.file("empty.flac")),
         0, kNoAudio},
        {"half of an M4A", half(tone(folder, "-c:a aac", "whole.m4a")), 0, kDamaged},
        // A name alone does not make a damaged file of the format it names.
        {"text named like an MP3", folder.write("notes.mp3", Bytes(200, 'x')), 0,
         "this file is not an audio format Orvane can read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodeResult result = decode_file(c.path, kRate);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.audio.left.size(), c.frames);
        EXPECT_EQ(result.audio.right.size(), c.frames);
    }
}

}  // namespace
}  // namespace orvane_studio::decode
