// Sample import: stored or converted files, free names, and the root key.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/testing/temp_folder.h"
#include "studio/src/samples/import.h"
#include "studio/src/samples/root_key.h"

namespace orvane_studio::samples {
namespace {

namespace fs = std::filesystem;
const fs::path kFixtures = ORVANE_DECODE_FIXTURES;

// Stream buffer iterators skip no white space, so together with binary mode they return the exact
// bytes.
std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies in the host's byte order, so the little-endian WAV fields read correctly on a
// little-endian machine; memcpy also allows offsets that are not aligned.
std::uint32_t u32(const std::string& bytes, size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

std::uint16_t u16(const std::string& bytes, size_t at) {
    std::uint16_t v = 0;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
}

// A 16-bit mono WAV of 8 frames with the given chunks between "fmt " and "data".
std::string wav_with(const std::string& chunks) {
    // The explicit length 20 keeps the zero bytes, at which a plain literal would end. The fields
    // say PCM, 1 channel, 44100 Hz, 88200 bytes per second, 2 bytes per frame and 16 bits.
    std::string fmt =
        std::string("fmt ") +
        std::string("\x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0", 20);
    std::string data = std::string("data\x10\0\0\0", 8) + std::string(16, '\0');
    std::string body = "WAVE" + fmt + chunks + data;
    // The RIFF size counts from "WAVE" to the end, which is exactly the body.
    std::uint32_t size = static_cast<std::uint32_t>(body.size());
    return "RIFF" + std::string(reinterpret_cast<const char*>(&size), 4) + body;
}

// A "smpl" chunk of 36 bytes whose unity note is `note`.
std::string smpl(std::uint32_t note) {
    std::string body(36, '\0');
    // Offset 12 in the body is offset 20 in the chunk once the 8-byte header is counted, the place
    // root_from_wav reads.
    std::memcpy(body.data() + 12, &note, 4);
    return std::string("smpl\x24\0\0\0", 8) + body;
}

TEST(RootKey, FromTheName) {
    // C-1 and G9 are the ends of the range at 0 and 127, while G#9 would be 128 and C-2 would be
    // -12. The number 4294967317 is 2^32 + 21, so a parser that wrapped would answer 21. In "A4
    // 100" both name rules match, and the note name wins over the number.
    const struct {
        const char* stem;
        std::optional<int> root;
    } cases[] = {
        {"Electric Piano C4", 60},
        {"Bb3", 58},
        {"C#-1", 1},
        {"C-1", 0},
        {"G9", 127},
        {"G#9", std::nullopt},
        {"C-2", std::nullopt},
        {"PianoC4", std::nullopt},
        {"C10", std::nullopt},
        {"Choir c3 d4", 62},
        {"Bass_A1", 33},
        {"Lead-72", 72},
        {"Pad 60bpm", std::nullopt},
        {"snare (1)", std::nullopt},
        {"C\u266F4", 61},
        {"D\u266D3", 49},
        {"Eb", std::nullopt},
        {"Eb-1", 3},
        {"kick 20", std::nullopt},
        {"x 109", std::nullopt},
        {"x 21", 21},
        {"x 4294967317", std::nullopt},
        {"x 00060", 60},
        {"A4 100", 69},
    };
    for (const auto& c : cases) EXPECT_EQ(root_key(c.stem, std::nullopt), c.root) << c.stem;
}

TEST(RootKey, FromTheSmplChunkFirst) {
    EXPECT_EQ(root_key("Kick", wav_with(smpl(60))), 60);
    EXPECT_EQ(root_key("Kick C2", wav_with(smpl(60))), 60) << "the file wins over the name";
    EXPECT_EQ(root_key("Kick C2", wav_with(smpl(0))), 36) << "0 falls back to the name";
    // 128 is just above the accepted range, and "Kick" offers neither a note nor a number to fall
    // back on.
    EXPECT_EQ(root_key("Kick", wav_with(smpl(128))), std::nullopt);
    // The chunk takes 8 + 3 + 1 = 12 bytes; without the step over the pad byte the walk would miss
    // the "smpl" header by one.
    const std::string odd = std::string("junk\x03\0\0\0abc\0", 12);  // an odd chunk and its pad
    EXPECT_EQ(root_key("x", wav_with(odd + smpl(48))), 48);
    // A "smpl" chunk cut short by the end of the file is passed over.
    const std::string whole = wav_with("");
    // The 20 bytes hold the chunk header but stop right where the unity note would begin.
    EXPECT_EQ(root_key("x", whole + smpl(50).substr(0, 20)), std::nullopt);
    // A size near 2^32 must not wrap the walk around to an earlier chunk.
    const std::string huge = std::string("big \xF8\xFF\xFF\xFF", 8);
    // The size 0xFFFFFFF8 plus the 8 header bytes is exactly 2^32, a step of 0 in 32-bit
    // arithmetic. In 64 bits the walk leaves the data, so the "smpl" chunk appended at the end is
    // not reached.
    EXPECT_EQ(root_key("x", wav_with(smpl(0).substr(0, 0) + huge) + smpl(70)), std::nullopt);
    EXPECT_EQ(root_from_wav("RIFF\0\0\0\0AIFF"), std::nullopt);
}

TEST(Unique, FreeNames) {
    orvane::testing::TempFolder folder;
    EXPECT_EQ(unique(folder.path(), "Kick", "wav"), folder.file("Kick.wav"));
    std::ofstream(folder.file("Kick.wav")) << "x";
    // With the plain name and number 2 both taken, the next free name carries 3.
    std::ofstream(folder.file("Kick-2.wav")) << "x";
    EXPECT_EQ(unique(folder.path(), "Kick", "wav"), folder.file("Kick-3.wav"));
}

TEST(CleanStem, LettersAndNumbersOfAnyScriptStay) {
    EXPECT_EQ(clean_stem("snare (1)"), "snare _1_");
    EXPECT_EQ(clean_stem("Caf\u00e9 #2-b_c"), "Caf\u00e9 #2-b_c");
    // The slash, colon, dot and sharp sign each give one underscore, although the sharp sign takes
    // three bytes.
    EXPECT_EQ(clean_stem("a/b:c.d\u266F"), "a_b_c_d_");
    // Cyrillic letters and an Arabic-Indic digit: they stay only where the C.UTF-8 locale exists,
    // as the ASCII fallback would replace them.
    EXPECT_EQ(clean_stem("\u0416\u0438\u0437\u043d\u044c \u0663"),
              "\u0416\u0438\u0437\u043d\u044c \u0663");
}

TEST(Import, WavIsStoredAsItIs) {
    orvane::testing::TempFolder sources, project;
    // A unity note of 0 is not accepted and "Kick" names no note, hence the empty root expected
    // below.
    const std::string bytes = wav_with(smpl(0));
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the import reads it.
    std::ofstream(sources.file("Kick.WAV"), std::ios::binary) << bytes;
    EXPECT_EQ(import(project.path(), sources.file("Kick.WAV")).value(),
              (ImportedFile{"assets/samples/Kick.wav", std::nullopt, "Kick"}));
    EXPECT_EQ(file_text(project.file("assets/samples/Kick.wav")), bytes);
    // The same source again: the first copy holds the plain name, so this one is numbered.
    const ImportedFile again = import(project.path(), sources.file("Kick.WAV")).value();
    EXPECT_EQ(again.file, "assets/samples/Kick-2.wav");
    EXPECT_EQ(again.to_json(), R"({"file":"assets/samples/Kick-2.wav","root":null,"name":"Kick"})");

    const ImportedFile mono = import(project.path(), kFixtures / "mono_44100.wav").value();
    EXPECT_EQ(file_text(fs::path(project.path()) / mono.file),
              file_text(kFixtures / "mono_44100.wav"));
    const ImportedFile aiff = import(project.path(), kFixtures / "stereo.aiff").value();
    EXPECT_EQ(aiff.file, "assets/samples/stereo.aiff");
}

TEST(Import, TheSamplerTemplateNoteKeepsItsRootAnyName) {
    orvane::testing::TempFolder sources, project;
    const fs::path note =
        fs::path(ORVANE_TEMPLATES_DIR) / "sampler/assets/samples/Electric Piano C4.wav";
    // The new name holds no note and no number, so the 60 expected below can only come from the
    // bytes of the file.
    fs::copy_file(note, sources.file("Untitled take.wav"));
    const ImportedFile imported = import(project.path(), sources.file("Untitled take.wav")).value();
    EXPECT_EQ(imported.root, 60);
    EXPECT_EQ(imported.name, "Untitled take");
}

TEST(Import, ConvertedAudioIsFloatStereoAt48000) {
    orvane::testing::TempFolder sources, project;
    const ImportedFile mp3 = import(project.path(), kFixtures / "mono.mp3").value();
    EXPECT_EQ(mp3.file, "assets/samples/mono.wav");
    const std::string wav = file_text(fs::path(project.path()) / mp3.file);
    // Stops the test here when the header is incomplete, because the reads below use fixed offsets
    // without checking them.
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(wav, 16), 16u);
    EXPECT_EQ(u16(wav, 20), 3);
    EXPECT_EQ(u16(wav, 22), 2);
    EXPECT_EQ(u32(wav, 24), 48000u);
    // 48000 frames of 8 bytes each, two channels of 4 bytes.
    EXPECT_EQ(u32(wav, 28), 384000u);
    EXPECT_EQ(u16(wav, 32), 8);
    EXPECT_EQ(u16(wav, 34), 32);
    EXPECT_EQ(wav.substr(36, 4), "data");
    const std::uint32_t data = u32(wav, 40);
    // Together with the RIFF size in the next check, this shows that nothing follows the "data"
    // chunk.
    EXPECT_EQ(wav.size(), 44u + data);
    EXPECT_EQ(u32(wav, 4), 36u + data);
    const size_t frames = data / 8;
    EXPECT_GT(frames, 4000u);
    bool sound = false;
    for (size_t i = 0; i < frames; ++i) {
        // A mono source must give the same bits in both channels: the left sample lies at 44 + 8 x
        // i, the right one 4 bytes later.
        ASSERT_EQ(u32(wav, 44 + 8 * i), u32(wav, 48 + 8 * i)) << "frame " << i;
        // Equal channels alone would also hold for silence, so at least one sample must have a bit
        // set.
        sound = sound || u32(wav, 44 + 8 * i) != 0;
    }
    EXPECT_TRUE(sound);

    fs::copy_file(kFixtures / "mono.mp3", sources.file("snare (1).mp3"));
    fs::copy_file(kFixtures / "mono.mp3", sources.file("Choir c3 d4.mp3"));
    // The stored name is cleaned while the reported name stays as it was; the lone 1 lies below 21
    // and is no root.
    EXPECT_EQ(import(project.path(), sources.file("snare (1).mp3")).value(),
              (ImportedFile{"assets/samples/snare _1_.wav", std::nullopt, "snare (1)"}));
    EXPECT_EQ(import(project.path(), sources.file("Choir c3 d4.mp3")).value(),
              (ImportedFile{"assets/samples/Choir c3 d4.wav", 62, "Choir c3 d4"}));
}

TEST(Import, FailuresAndWhatTheyLeave) {
    orvane::testing::TempFolder sources, project;
    std::ofstream(sources.file("notes.mp3")) << "These are my notes, not audio.\n";
    EXPECT_EQ(import(project.path(), sources.file("notes.mp3")).error(),
              "this file is not an audio format Orvane can read");
    // The folder is made before decoding starts, so it remains after the refusal.
    EXPECT_TRUE(fs::is_directory(project.file("assets/samples")));

    orvane::testing::TempFolder untouched;
    // Each of these fails at the name check, ahead of any folder creation, which is why "assets"
    // must not appear.
    for (const char* source : {"x/..", "x/.", "x/", "\xFF.wav"}) {
        EXPECT_EQ(import(untouched.path(), source).error(), "invalid file name") << source;
        EXPECT_FALSE(fs::exists(untouched.file("assets"))) << source;
    }
    EXPECT_EQ(import(project.path(), sources.file("gone.wav")).error(),
              "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace orvane_studio::samples
