/*
 * Builds WAV and AIFF files byte by byte, writes them to a temporary folder and checks what
 * loadAudioFile makes of them. The builders nest: integer and id helpers form chunk bodies, chunk
 * helpers add the headers, and riff or form wraps the chunks in a container. Three tables drive
 * parameterized tests for decoded samples, exact refusal texts and loops, while single tests cover
 * files refused for their kind or size. The cache tests depend on who still holds a returned
 * pointer and on modification times set by hand, so the order of their steps matters.
 */
#include "engine/dsp/audio_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/project/file_read.h"
#include "engine/testing/temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace orvane::dsp {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// ---- byte builders for the fixtures ---------------------------------------

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Takes exactly four characters and leaves out the terminator, so short ids carry their space, as
// in "fmt ".
Bytes id(const char* fourChars) { return Bytes(fourChars, fourChars + 4); }
// The casts keep the low 8 bits of each shifted value, so this helper writes the low 16 bits of
// whatever it is given.
Bytes le16(std::uint32_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8)}; }
Bytes le32(std::uint32_t v) {
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}
Bytes be16(std::uint32_t v) { return {std::uint8_t(v >> 8), std::uint8_t(v)}; }
Bytes be32(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}
Bytes be64(std::uint64_t v) { return cat({be32(std::uint32_t(v >> 32)), be32(std::uint32_t(v))}); }
Bytes zeros(std::size_t n) { return Bytes(n, 0); }

// A chunk with the size it states; odd sizes get their pad byte.
Bytes wavChunk(const char* name, const Bytes& body, std::uint32_t stated) {
    Bytes out = cat({id(name), le32(stated), body});
    // The padding follows the real length of the body, not the stated size, so a chunk that states
    // a false size still has its true bytes laid out normally.
    if (body.size() % 2) out.push_back(0);
    return out;
}
Bytes wavChunk(const char* name, const Bytes& body) {
    return wavChunk(name, body, std::uint32_t(body.size()));
}
Bytes aiffChunk(const char* name, const Bytes& body, std::uint32_t stated) {
    Bytes out = cat({id(name), be32(stated), body});
    if (body.size() % 2) out.push_back(0);
    return out;
}
Bytes aiffChunk(const char* name, const Bytes& body) {
    return aiffChunk(name, body, std::uint32_t(body.size()));
}

Bytes riff(const Bytes& chunks) {
    // The size counts the WAVE id and the chunks. A 24-byte format chunk and a 12-byte data chunk
    // give 4 + 36 = 40, the 0x28 in the hand-written canonical file. The reader does not look at
    // this field.
    return cat({id("RIFF"), le32(std::uint32_t(4 + chunks.size())), id("WAVE"), chunks});
}
Bytes form(const char* type, const Bytes& chunks) {
    return cat({id("FORM"), be32(std::uint32_t(4 + chunks.size())), id(type), chunks});
}

Bytes fmtBody(int tag, int channels, std::uint32_t rate, int bits) {
    // Bytes per frame with each sample rounded up to whole bytes: 12-bit stereo gives 2 * 2 = 4.
    // The reader works this out for itself, so the field only makes the header well formed.
    const int block = channels * ((bits + 7) / 8);
    return cat(
        {le16(tag), le16(channels), le32(rate), le32(rate * block), le16(block), le16(bits)});
}
// The format chunk goes first, as the reader requires. The samples are passed as raw bytes, so a
// case can hold a partial frame or none.
Bytes wav(int tag, int channels, int bits, const Bytes& samples, std::uint32_t rate = 44100) {
    return riff(
        cat({wavChunk("fmt ", fmtBody(tag, channels, rate, bits)), wavChunk("data", samples)}));
}

// 80-bit extended sample rates, written out by hand.
const Bytes kRate44100 = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
// 0x400E is 16398, which is 15 above the bias, so the top 16 mantissa bits read as a plain
// integer: 0xBB80 is 48000.
const Bytes kRate48000 = {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0};
// 0.5 Hz, 2^40 Hz, infinity (largest exponent), zero, -44100.
const Bytes kRateHalf = {0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0};
// 0x4027 is 16423, 40 above the bias, and a mantissa with only its top bit set stands for 1, which
// gives 2^40.
const Bytes kRate2Pow40 = {0x40, 0x27, 0x80, 0, 0, 0, 0, 0, 0, 0};
// The reader does not single out this exponent: it scales to 2^16384, which no double can hold,
// and so arrives at infinity.
const Bytes kRateHuge = {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
const Bytes kRateZero = zeros(10);
// The rate of 44100 with the sign bit set, which turns the first byte from 0x40 into 0xC0.
const Bytes kRateNegative = {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};

Bytes commBody(int channels, int bits, const Bytes& rate = kRate44100) {
    // The frame count is written as 0 although samples follow, because the reader takes the number
    // of frames from the length of the sound chunk.
    return cat({be16(channels), be32(0), be16(bits), rate});
}
// AIFF-C COMM: the compression type and an empty compression name.
Bytes commCBody(int channels, int bits, const char* compression, const Bytes& rate = kRate44100) {
    // The type lands at offset 18 and the body is 24 bytes long, above the 22 the reader needs to
    // look at the type.
    return cat({commBody(channels, bits, rate), id(compression), Bytes{0, 0}});
}
Bytes ssndBody(const Bytes& samples, std::uint32_t offset = 0) {
    // The offset, a block size of 0, then as many filler bytes as the offset says, so a correct
    // reader lands on the first sample.
    return cat({be32(offset), be32(0), zeros(offset), samples});
}
Bytes aiff(int channels, int bits, const Bytes& samples, const Bytes& rate = kRate44100) {
    return form("AIFF", cat({aiffChunk("COMM", commBody(channels, bits, rate)),
                             aiffChunk("SSND", ssndBody(samples))}));
}
// The compression type decides byte order and, for the float types, the width; the bit count may
// be given a value that contradicts it.
Bytes aifc(const char* compression, int channels, int bits, const Bytes& samples) {
    return form("AIFC", cat({aiffChunk("COMM", commCBody(channels, bits, compression)),
                             aiffChunk("SSND", ssndBody(samples))}));
}

// Copies the bit pattern unchanged, which lets infinities and values that are not numbers into the
// files.
Bytes floatLe(float v) { return le32(std::bit_cast<std::uint32_t>(v)); }
Bytes floatBe(float v) { return be32(std::bit_cast<std::uint32_t>(v)); }
Bytes doubleLe(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    // The low half goes first, as little-endian order requires.
    return cat({le32(std::uint32_t(bits)), le32(std::uint32_t(bits >> 32))});
}

class AudioFileTest : public ::testing::Test {
protected:
    std::string write(const Bytes& bytes, const std::string& name = "sound.wav") {
        // The same default name serves AIFF bytes too, since the loader goes by content and not by
        // extension. A second write in one test replaces the file under the same path, which the
        // cache tests build on.
        return folder_.write(name, bytes);
    }
    std::shared_ptr<const AudioData> load(const Bytes& bytes) {
        return loadAudioFile(write(bytes));
    }
    // The text of the error that loading `path` raises ("" when it loads).
    static std::string errorOf(const std::string& path) {
        // Only runtime_error is caught; an exception of another type leaves the helper and fails
        // the test.
        try {
            loadAudioFile(path);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }
    testing::TempFolder folder_;
};

// ---- decoding --------------------------------------------------------------

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kLargest = std::numeric_limits<float>::max();

// One file and the samples it must decode to. An empty right side means mono, and the default rate
// is the one the builders use.
struct DecodeCase {
    std::string name;
    Bytes file;
    std::vector<float> left;
    std::vector<float> right;
    double rate = 44100;
};

// GoogleTest calls this to show a parameter; without it a failure would print the raw bytes of the
// struct.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

std::vector<DecodeCase> decodeCases() {
    // An unrelated odd-sized chunk before the format, padded to even length.
    const Bytes oddJunk = wavChunk("junk", Bytes{1, 2, 3});
    // The 16 basic bytes, an extension size of 22, 16 valid bits and a channel mask make 24 bytes.
    // The sub-format then starts at offset 24 with 01 00, which the reader takes as the PCM tag.
    Bytes extensible = cat({fmtBody(0xFFFE, 1, 44100, 16), le16(22), le16(16), le32(4),
                            Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00,
                                  0xAA, 0x00, 0x38, 0x9B, 0x71}});
    // The expected values follow from the scaling in the reader. In the six-channel row a frame is
    // 12 bytes and 0x1000 is 4096 / 32768 = 0.125. In the 12-bit row the bytes F0 7F give 0x7FF0 =
    // 32752, scaled like any 16-bit value. In the row with two data chunks the second format is
    // mono, so the right channel of the first block has to disappear.
    return {
        {"CanonicalStereo16BitWav",
         {'R',  'I', 'F',  'F', 0x28, 0,   0,   0,   'W',  'A',  'V', 'E', 'f',  'm',  't',  ' ',
          0x10, 0,   0,    0,   1,    0,   2,   0,   0x44, 0xAC, 0,   0,   0x10, 0xB1, 2,    0,
          4,    0,   0x10, 0,   'd',  'a', 't', 'a', 4,    0,    0,   0,   0x00, 0x80, 0xFF, 0x7F},
         {-1.0f},
         {32767.0f / 32768.0f}},
        {"Wav8BitIsUnsigned", wav(1, 1, 8, {0x00, 0x80, 0xFF}), {-1.0f, 0.0f, 0.9921875f}, {}},
        {"Aiff8BitIsSigned", aiff(1, 8, {0x80, 0x00, 0x7F}), {-1.0f, 0.0f, 0.9921875f}, {}},
        {"Wav24BitTakesSignFromThirdByte",
         wav(1, 1, 24, {0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x7F}),
         {-1.0f, 1.0f / 8388608.0f, 8388607.0f / 8388608.0f},
         {}},
        {"Aiff24BitIsBigEndian",
         aiff(1, 24, {0x80, 0x00, 0x00, 0x00, 0x00, 0x01}),
         {-1.0f, 1.0f / 8388608.0f},
         {}},
        {"Wav32BitIntegerRoundsToSingle",
         wav(1, 1, 32, cat({le32(0x80000000u), le32(0x7FFFFFFFu), le32(0x40000000u)})),
         {-1.0f, 1.0f, 0.5f},
         {}},
        {"Aiff16BitStereoBigEndian",
         aiff(2, 16, {0x80, 0x00, 0x7F, 0xFF}),
         {-1.0f},
         {32767.0f / 32768.0f}},
        {"WavFloat32IsNotClipped",
         wav(3, 2, 32, cat({floatLe(0.5f), floatLe(-1.5f)})),
         {0.5f},
         {-1.5f}},
        {"WavFloat64RoundsToSingle",
         wav(3, 1, 64, cat({doubleLe(0.1), doubleLe(2.0)})),
         {static_cast<float>(0.1), 2.0f},
         {}},
        {"WavFloat32NonFiniteSamplesReadAsZero",
         wav(3, 1, 32,
             cat({floatLe(kNaN), floatLe(kInf), floatLe(-kInf), floatLe(kLargest),
                  floatLe(-2.0f)})),
         {0.0f, 0.0f, 0.0f, kLargest, -2.0f},
         {}},
        {"WavFloat64BeyondTheFloatRangeIsClampedAndNonFiniteReadsAsZero",
         wav(3, 1, 64,
             cat({doubleLe(1e300), doubleLe(-1e39), doubleLe(static_cast<double>(kNaN)),
                  doubleLe(-static_cast<double>(kInf)), doubleLe(0.5)})),
         {kLargest, -kLargest, 0.0f, 0.0f, 0.5f},
         {}},
        {"AifcFl64BigEndianNonFiniteReadsAsZero",
         aifc("fl64", 1, 64,
              cat({be64(std::bit_cast<std::uint64_t>(static_cast<double>(kInf))),
                   be64(std::bit_cast<std::uint64_t>(0.25))})),
         {0.0f, 0.25f},
         {}},
        {"AifcFl32IsBigEndianFloatWhateverTheBits",
         aifc("fl32", 1, 16, cat({floatBe(0.25f), floatBe(-3.0f)})),
         {0.25f, -3.0f},
         {}},
        {"AifcUpperCaseFL64",
         aifc("FL64", 1, 0, be64(std::bit_cast<std::uint64_t>(-0.5))),
         {-0.5f},
         {}},
        {"AifcSowtIsLittleEndian",
         aifc("sowt", 2, 16, {0x00, 0x80, 0xFF, 0x7F}),
         {-1.0f},
         {32767.0f / 32768.0f}},
        {"AifcSowt8BitIsUnsigned", aifc("sowt", 1, 8, {0x00, 0x80}), {-1.0f, 0.0f}, {}},
        {"AifcNoneIsBigEndian", aifc("NONE", 1, 16, {0x80, 0x00, 0x40, 0x00}), {-1.0f, 0.5f}, {}},
        {"WavExtensibleWithPcmSubFormat",
         riff(cat({wavChunk("fmt ", extensible), wavChunk("data", {0x00, 0x40})})),
         {0.5f},
         {}},
        {"WavSixChannelsKeepsTheFirstTwo",
         wav(1, 6, 16,
             cat({le16(0x1000), le16(0x2000), le16(0x3000), le16(0x4000), le16(0x5000),
                  le16(0x6000), le16(0xF000), le16(0xE000), le16(0), le16(0), le16(0), le16(0)})),
         {0.125f, -0.125f},
         {0.25f, -0.25f}},
        {"Wav12BitSamplesUseTwoBytes", wav(1, 1, 12, {0xF0, 0x7F}), {32752.0f / 32768.0f}, {}},
        {"WavFloatTagWith16BitReadsIntegers", wav(3, 1, 16, {0x00, 0x40}), {0.5f}, {}},
        {"WavDataSizePastEndOfFileReadsToTheEnd",
         riff(cat({wavChunk("fmt ", fmtBody(1, 1, 44100, 16)),
                   wavChunk("data", {0x00, 0x40, 0x00, 0xC0}, 100)})),
         {0.5f, -0.5f},
         {}},
        {"WavOddChunkIsPaddedToEvenLength",
         riff(cat({oddJunk, wavChunk("fmt ", fmtBody(1, 1, 44100, 16)),
                   wavChunk("data", {0x00, 0x40})})),
         {0.5f},
         {}},
        {"WavTrailingPartialFrameIsIgnored",
         wav(1, 2, 16, {0x00, 0x40, 0x00, 0xC0, 0x11, 0x22}),
         {0.5f},
         {-0.5f}},
        {"WavLastDataChunkWins",
         riff(cat({wavChunk("fmt ", fmtBody(1, 2, 44100, 16)),
                   wavChunk("data", {0x00, 0x40, 0x00, 0xC0}),
                   wavChunk("fmt ", fmtBody(1, 1, 44100, 16)),
                   wavChunk("data", {0x00, 0x20, 0x00, 0xE0})})),
         {0.25f, -0.25f},
         {}},
        {"WavRateIsRead", wav(1, 1, 16, {0x00, 0x40}, 96000), {0.5f}, {}, 96000},
        {"AiffExtendedRate48000", aiff(1, 8, {0x40}, kRate48000), {0.5f}, {}, 48000},
        {"AiffSoundDataOffsetSkipsBytes",
         form("AIFF",
              cat({aiffChunk("COMM", commBody(1, 8)), aiffChunk("SSND", ssndBody({0x40}, 3))})),
         {0.5f},
         {}},
        {"AiffSoundSizeNear4GiBEndsTheWalk",
         form("AIFF", cat({aiffChunk("COMM", commBody(1, 8)),
                           aiffChunk("SSND", ssndBody({0x40, 0xC0}), 0xFFFFFFFFu)})),
         {0.5f, -0.5f},
         {}},
    };
}

// Joins the file helpers of the fixture with the parameter interface, so that each row runs as a
// test of its own.
class AudioFileDecodes : public AudioFileTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(AudioFileDecodes, ToTheExpectedSamples) {
    const DecodeCase& c = GetParam();
    const auto data = load(c.file);
    // Compared exactly, without a tolerance. A value that is not a number would not equal even
    // itself, so the rows for such samples expect 0.
    EXPECT_EQ(data->left, c.left);
    EXPECT_EQ(data->right, c.right);
    EXPECT_EQ(data->sampleRate, c.rate);
    // None of the files in the table has a loop chunk, so a loop here would be invented.
    EXPECT_FALSE(data->loop);
}

// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Formats, AudioFileDecodes, ::testing::ValuesIn(decodeCases()),
                         [](const auto& info) { return info.param.name; });

// ---- failures on crafted bytes ----------------------------------------------

struct FailureCase {
    std::string name;
    Bytes file;
    // Kept without the path, which is known only after the file has been written.
    std::string message;  // what follows the path and ": "
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::vector<FailureCase> failureCases() {
    // One 16-bit frame, 0x4000, which is valid on its own, so a refusal comes from what a row puts
    // around it.
    const Bytes pcm16 = {0x00, 0x40};
    const Bytes fmt16 = wavChunk("fmt ", fmtBody(1, 1, 44100, 16));
    // Several rows sit right at a limit or depend on the order of checks. Eleven bytes are one
    // short of the container header, and 16 bytes pass that test but hold no complete chunk
    // header. Five bytes of 40-bit audio make one frame and reach the depth check, whereas four
    // make none and count as empty. A rate of zero or below reads as empty, but 0.5 Hz is positive
    // and therefore unsupported.
    return {
        {"ElevenBytes", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}, "not an audio file"},
        {"BigEndianRifx",
         cat({id("RIFX"), be32(4), id("WAVE"), wavChunk("fmt ", fmtBody(1, 1, 44100, 16))}),
         "use WAV or AIFF files"},
        {"Rf64", cat({id("RF64"), le32(0xFFFFFFFF), id("WAVE"), fmt16}), "use WAV or AIFF files"},
        {"RiffThatIsNotWave", cat({id("RIFF"), le32(4), id("AVI "), fmt16}),
         "use WAV or AIFF files"},
        {"FormThatIsNotAiff", form("8SVX", aiffChunk("VHDR", zeros(20))), "use WAV or AIFF files"},
        {"WavDataBeforeFormat", riff(cat({wavChunk("data", pcm16), fmt16})),
         "the audio data comes before its format"},
        {"WavZeroChannels", wav(1, 0, 16, pcm16), "the audio data comes before its format"},
        {"AiffSoundBeforeCommon",
         form("AIFF",
              cat({aiffChunk("SSND", ssndBody({0x40})), aiffChunk("COMM", commBody(1, 8))})),
         "the audio data comes before its format"},
        {"WavAdpcm", wav(2, 1, 4, pcm16), "compressed WAV files are not supported, save it as PCM"},
        {"WavExtensibleWithoutSubFormat",
         riff(cat({wavChunk("fmt ", cat({fmtBody(0xFFFE, 1, 44100, 16), zeros(8)})),
                   wavChunk("data", pcm16)})),
         "compressed WAV files are not supported, save it as PCM"},
        {"AifcImaAdpcm", aifc("ima4", 1, 16, pcm16), "compressed AIFF files are not supported"},
        {"WavZeroBits", wav(1, 1, 0, pcm16), "unsupported audio format"},
        {"Aiff65Bits", aiff(1, 65, zeros(9)), "unsupported audio format"},
        {"Wav40Bit", wav(1, 1, 40, zeros(5)), "unsupported bit depth"},
        {"Wav64BitInteger", wav(1, 1, 64, zeros(8)), "unsupported bit depth"},
        {"Wav40BitShorterThanOneFrame", wav(1, 1, 40, zeros(4)), "the file is empty"},
        {"WavWithoutData", riff(fmt16), "no audio in this WAV file"},
        {"WavShorterThan20Bytes", cat({id("RIFF"), le32(8), id("WAVE"), id("fmt ")}),
         "no audio in this WAV file"},
        {"AiffWithoutSound", form("AIFF", aiffChunk("COMM", commBody(1, 8))),
         "no audio in this AIFF file"},
        {"WavEmptyData", wav(1, 1, 16, {}), "the file is empty"},
        {"WavRateZero", wav(1, 1, 16, pcm16, 0), "the file is empty"},
        {"AiffRateZero", aiff(1, 8, {0x40}, kRateZero), "the file is empty"},
        {"AiffRateNegative", aiff(1, 8, {0x40}, kRateNegative), "the file is empty"},
        {"AiffRateInfinite", aiff(1, 8, {0x40}, kRateHuge), "unsupported sample rate"},
        {"AiffRateAbsurdlyHigh", aiff(1, 8, {0x40}, kRate2Pow40), "unsupported sample rate"},
        {"AiffRateBelowOneHertz", aiff(1, 8, {0x40}, kRateHalf), "unsupported sample rate"},
        {"WavRateAbsurdlyHigh", wav(1, 1, 16, pcm16, 4000000000u), "unsupported sample rate"},
        {"AiffSoundOffsetPastItsChunkHoldsNoFrames",
         form("AIFF",
              cat({aiffChunk("COMM", commBody(1, 8)),
                   aiffChunk("SSND", cat({be32(0xFFFFFFF0u), be32(0), Bytes{0x40, 0x40}}))})),
         "the file is empty"},
    };
}

class AudioFileRefuses : public AudioFileTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AudioFileRefuses, WithTheExactMessage) {
    const FailureCase& c = GetParam();
    // Written here rather than through load, because the path is part of the expected text.
    const std::string path = write(c.file);
    // Compares the whole text; a file that loads yields an empty string and fails as well.
    EXPECT_EQ(errorOf(path), path + ": " + c.message);
}

INSTANTIATE_TEST_SUITE_P(CraftedBytes, AudioFileRefuses, ::testing::ValuesIn(failureCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(AudioFileTest, MissingFileCannotBeOpened) {
    const std::string path = folder_.file("absent.wav");
    // The one refusal here with the path at the end of the text instead of the front.
    EXPECT_EQ(errorOf(path), "cannot open " + path);
}

TEST_F(AudioFileTest, FolderIsNotARegularFile) {
    EXPECT_EQ(errorOf(folder_.path()), folder_.path() + ": not a regular file");
}

#ifndef _WIN32
// An ordinary open of a FIFO for reading blocks until somebody writes, so a loader that opened it
// that way would hang this test instead of failing it.
TEST_F(AudioFileTest, FifoIsRefusedWithoutWaitingForAWriter) {
    const std::string path = folder_.file("pipe.wav");
    // Nothing below makes sense without the FIFO, so a failure here ends the test.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(errorOf(path), path + ": not a regular file");
}

TEST_F(AudioFileTest, EndlessDeviceIsRefused) {
    // Reading this device never reaches an end, so it has to be turned away by its kind before its
    // content is read.
    EXPECT_EQ(errorOf("/dev/zero"), "/dev/zero: not a regular file");
}
#endif

TEST_F(AudioFileTest, FileLargerThanTheLimitIsRefusedUnread) {
    // Starts from a valid WAV, so the size is the only ground for refusing it. One byte over the
    // limit is the smallest size refused.
    const std::string path = write(wav(1, 1, 16, {0x00, 0x40}));
    fs::resize_file(path, kMaxFileBytes + 1);  // sparse: nothing is written
    EXPECT_EQ(errorOf(path), path + ": the file is larger than 1 GiB");
}

// A small file of 8-bit samples must not decode to gigabytes: past the limit on
// decoded audio the loader refuses it before making the float channels.
TEST_F(AudioFileTest, DecodedSizePastTheLimitIsRefused) {
    // One frame more than fits: the limit divided by 4 bytes per float is 134217728. The extra
    // frame brings the need to 4 bytes over 512 MiB, which the message shows rounded up to 513.
    const std::uint32_t frames = static_cast<std::uint32_t>(kMaxDecodedAudioBytes / 4) + 1;
    // The data chunk states its full length but has no bytes yet; the resize below supplies them
    // as zeros.
    const Bytes header =
        riff(cat({wavChunk("fmt ", fmtBody(1, 1, 44100, 8)), wavChunk("data", {}, frames)}));
    const std::string path = write(header);
    // The file comes to about 128 MiB, under the limit for files, so the refusal has to come from
    // the decoded size.
    fs::resize_file(path, header.size() + frames);  // sparse: nothing is written
    EXPECT_EQ(errorOf(path),
              path + ": the decoded audio needs 513 MiB, more than the limit of 512 MiB");
}

// ---- loops -----------------------------------------------------------------

Bytes smplBody(std::uint32_t loopCount, std::uint32_t start, std::uint32_t end) {
    // The loop count lands at offset 28 and the only record begins at 36, which puts start at 44,
    // end at 48 and the total at 60 bytes, the least the reader accepts.
    return cat({zeros(28), le32(loopCount), le32(0), le32(0), le32(0), le32(start), le32(end),
                le32(0), le32(0)});
}
Bytes wavWithSmpl(const Bytes& smpl) {  // 100 frames of 8-bit mono
    // 0x80 is silence in unsigned 8-bit audio. The loop tests need only the frame count of 100.
    return riff(cat({wavChunk("fmt ", fmtBody(1, 1, 44100, 8)), wavChunk("data", Bytes(100, 0x80)),
                     wavChunk("smpl", smpl)}));
}

// The expected start and end are those of AudioData, with the end being the frame after the loop.
// A dropped loop leaves both at their default of 0.
struct LoopCase {
    std::string name;
    Bytes file;
    bool loop;
    std::uint32_t start;
    std::uint32_t end;
};

struct Marker {
    std::uint16_t id;
    std::uint32_t position;
    std::string name;
};
// The count is passed apart from the list so that a case can state more markers than the chunk
// holds.
Bytes markBody(std::uint16_t count, const std::vector<Marker>& markers) {
    Bytes out = be16(count);
    for (const Marker& m : markers) {
        out = cat({out, be16(m.id), be32(m.position), Bytes{std::uint8_t(m.name.size())},
                   Bytes(m.name.begin(), m.name.end())});
        // Length byte and text together must be even: "a" takes 2 bytes and needs nothing, "ab"
        // takes 3 and gets a zero.
        if ((1 + m.name.size()) % 2) out.push_back(0);
    }
    return out;
}
Bytes mark(const std::vector<Marker>& markers) {
    return aiffChunk("MARK", markBody(std::uint16_t(markers.size()), markers));
}
Bytes inst(std::uint16_t mode, std::uint16_t begin, std::uint16_t end) {
    // The play mode sits at offset 8 and the two marker ids at 10 and 12, where the reader looks
    // for them; the rest is filler.
    return aiffChunk("INST", cat({zeros(8), be16(mode), be16(begin), be16(end), zeros(6)}));
}
Bytes aiffWith(const Bytes& extra) {  // 100 frames of 8-bit mono, then the extra chunks
    return form("AIFF", cat({aiffChunk("COMM", commBody(1, 8)),
                             aiffChunk("SSND", ssndBody(Bytes(100, 0))), extra}));
}

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

std::vector<LoopCase> loopCases() {
    // Names of one and two letters, so that one marker needs the pad byte and the other does not.
    const std::vector<Marker> tenToNinety = {{1, 10, "a"}, {2, 90, "ab"}};
    Bytes shortSmpl = smplBody(1, 10, 99);
    // Leaves 59 bytes, one too few. The chunk also states 59, so the pad byte that follows does
    // not count.
    shortSmpl.pop_back();
    // WAV ends grow by one: 99 becomes 100 and fits the 100 frames, 100 becomes 101 and is
    // dropped. AIFF ends are used as they stand, so 100 is kept and 101 dropped. The row with a
    // count of 5 has a 20-byte chunk; the markers move the position from 2 to 10 to 20, where no
    // further marker fits and reading stops.
    return {
        {"SmplEndIsInclusive", wavWithSmpl(smplBody(1, 10, 99)), true, 10, 100},
        {"SmplTwoFramesIsShortest", wavWithSmpl(smplBody(1, 10, 11)), true, 10, 12},
        {"SmplEndPastLastFrameDropped", wavWithSmpl(smplBody(1, 10, 100)), false, 0, 0},
        {"SmplOneFrameDropped", wavWithSmpl(smplBody(1, 10, 10)), false, 0, 0},
        {"SmplWithoutLoopRecords", wavWithSmpl(smplBody(0, 10, 99)), false, 0, 0},
        {"SmplShorterThan60Bytes", wavWithSmpl(shortSmpl), false, 0, 0},
        // In 32 bits start + 2 wraps to 0 and the loop would pass with start > end.
        {"SmplStartNear4GiBDropped", wavWithSmpl(smplBody(1, 0xFFFFFFFEu, 3)), false, 0, 0},
        {"SmplStartAtMaxDropped", wavWithSmpl(smplBody(1, 0xFFFFFFFFu, 5)), false, 0, 0},
        // In 32 bits end + 1 wraps to 0.
        {"SmplEndAtMaxDropped", wavWithSmpl(smplBody(1, 0, 0xFFFFFFFFu)), false, 0, 0},
        {"InstAfterMark", aiffWith(cat({mark(tenToNinety), inst(1, 1, 2)})), true, 10, 90},
        {"InstBeforeMark", aiffWith(cat({inst(1, 1, 2), mark(tenToNinety)})), true, 10, 90},
        {"ForwardBackwardIsAPlainLoop", aiffWith(cat({mark(tenToNinety), inst(2, 1, 2)})), true, 10,
         90},
        {"PlayModeZeroHasNoLoop", aiffWith(cat({mark(tenToNinety), inst(0, 1, 2)})), false, 0, 0},
        {"UnknownMarkerIdHasNoLoop", aiffWith(cat({mark(tenToNinety), inst(1, 1, 3)})), false, 0,
         0},
        {"LaterInstReplacesEarlier",
         aiffWith(cat({inst(0, 1, 2), mark(tenToNinety), inst(1, 1, 2)})), true, 10, 90},
        {"RepeatedMarkerIdTakesLaterPosition",
         aiffWith(cat({mark({{1, 5, ""}, {2, 90, "end"}, {1, 20, "again"}}), inst(1, 1, 2)})), true,
         20, 90},
        {"MarkerAtLastFrameEndKept",
         aiffWith(cat({mark({{1, 0, ""}, {2, 100, ""}}), inst(1, 1, 2)})), true, 0, 100},
        {"MarkerPastLastFrameDropped",
         aiffWith(cat({mark({{1, 0, ""}, {2, 101, ""}}), inst(1, 1, 2)})), false, 0, 0},
        {"MarkerStartNear4GiBDropped",
         aiffWith(cat({mark({{1, 0xFFFFFFFFu, ""}, {2, 1, ""}}), inst(1, 1, 2)})), false, 0, 0},
        {"MarkCountBeyondItsMarkersReadsWhatIsThere",
         aiffWith(cat({aiffChunk("MARK", markBody(5, tenToNinety)), inst(1, 1, 2)})), true, 10, 90},
    };
}

class AudioFileLoops : public AudioFileTest, public ::testing::WithParamInterface<LoopCase> {};

// A dropped loop must not spoil the file, so the audio is expected in full whether or not a loop
// is reported.
TEST_P(AudioFileLoops, FollowTheFileWithinItsFrames) {
    const LoopCase& c = GetParam();
    const auto data = load(c.file);
    // The expected loops are measured against 100 frames, so another length would make the checks
    // below meaningless.
    ASSERT_EQ(data->left.size(), 100u);
    EXPECT_EQ(data->loop, c.loop);
    EXPECT_EQ(data->loopStart, c.start);
    EXPECT_EQ(data->loopEnd, c.end);
}

INSTANTIATE_TEST_SUITE_P(SamplerChunks, AudioFileLoops, ::testing::ValuesIn(loopCases()),
                         [](const auto& info) { return info.param.name; });

// ---- cache -----------------------------------------------------------------

class AudioFileCache : public AudioFileTest {
protected:
    // Rewrites the file and gives it back the modification time it had.
    void rewriteKeepingTime(const std::string& path, const Bytes& bytes) {
        // Read before the write, which sets a new time.
        const auto time = fs::last_write_time(path);
        // Writes under the default name, so path must be one that write returned without a name of
        // its own; otherwise the bytes and the restored time would go to different files.
        write(bytes);
        fs::last_write_time(path, time);
    }
    // The three files differ in a chosen way: a_ and b_ are both 46 bytes long and c_ is 48, so a
    // test can change the content with or without changing the size.
    const Bytes a_ = wav(1, 1, 16, {0x00, 0x40});              // [0.5]
    const Bytes b_ = wav(1, 1, 16, {0x00, 0xC0});              // [-0.5], same size
    const Bytes c_ = wav(1, 1, 16, {0x00, 0x20, 0x00, 0x20});  // [0.25, 0.25], larger
};

TEST_F(AudioFileCache, UnchangedFileWhileHeldIsNotReadAgain) {
    const std::string path = write(a_);
    // Must stay alive until the second load, since the cache itself does not keep the audio.
    const auto first = loadAudioFile(path);
    rewriteKeepingTime(path, b_);  // same time and size: looks unchanged
    const auto second = loadAudioFile(path);
    EXPECT_EQ(second.get(), first.get());
    // The file now holds -0.5, so the old value proves that it was not read again.
    EXPECT_EQ(second->left, std::vector<float>{0.5f});
}

TEST_F(AudioFileCache, ReleasedDataIsReadAgain) {
    const std::string path = write(a_);
    // The shared pointer returned here is a temporary and is gone at the end of the statement.
    std::weak_ptr<const AudioData> released = loadAudioFile(path);
    // Shows that the cache holds no owning pointer; were it still alive, the next load would
    // return it.
    ASSERT_TRUE(released.expired());
    rewriteKeepingTime(path, b_);
    // The stamp still matches here, so it is only the expired pointer that forces the new read.
    EXPECT_EQ(loadAudioFile(path)->left, std::vector<float>{-0.5f});
}

TEST_F(AudioFileCache, NewModificationTimeGivesFreshDataAndKeepsTheOld) {
    const std::string path = write(a_);
    const auto first = loadAudioFile(path);
    write(b_);
    // Moves the time by hand, because two writes in quick succession may get the same time from
    // the file system; the size is equal too and would not give the change away.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
    const auto second = loadAudioFile(path);
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(second->left, std::vector<float>{-0.5f});
    // A reload fills a new object, so holders of the first one keep their samples unchanged.
    EXPECT_EQ(first->left, std::vector<float>{0.5f});
}

TEST_F(AudioFileCache, SameModificationTimeButNewSizeGivesFreshData) {
    const std::string path = write(a_);
    const auto first = loadAudioFile(path);
    // With the time put back, the size is all that tells the two files apart.
    rewriteKeepingTime(path, c_);
    const auto second = loadAudioFile(path);
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(second->left, (std::vector<float>{0.25f, 0.25f}));
}

TEST_F(AudioFileCache, FailedLoadLeavesTheEntryAsItWas) {
    const std::string path = write(a_);
    // Kept so that the original stamp can be restored after the failed load.
    const auto time = fs::last_write_time(path);
    const auto first = loadAudioFile(path);
    // Forty zero bytes are long enough for the header check and fail at the container ids. The
    // size also differs from 46, so the cached data cannot be returned in place of the error.
    write(Bytes(40, 0));
    EXPECT_EQ(errorOf(path), path + ": use WAV or AIFF files");
    write(a_);
    fs::last_write_time(path, time);
    // The restored bytes and time match the stamp of the first load. Had the failure overwritten
    // or cleared the entry, this would be a new object.
    EXPECT_EQ(loadAudioFile(path).get(), first.get());
}

}  // namespace
}  // namespace orvane::dsp
