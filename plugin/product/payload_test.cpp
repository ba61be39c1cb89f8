/*
 * Tests how a payload at the end of a shell library is unpacked into a cache folder, which entry
 * names are accepted, and where a library's project folder is found. The fixture gives a test its
 * own temporary folder with one shell path and one cache path; a test writes the shell, then
 * extracts it and gets back the unpacked folder, or an empty string on failure. Payloads come from
 * the encoder or are put together byte by byte: the entries, their length in eight little-endian
 * bytes, then an eight-byte magic.
 */
#include "plugin/product/payload.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include "engine/testing/temp_folder.h"
#include "plugin/testing/file_text.h"

namespace orvane::plugin {
namespace {

namespace fs = std::filesystem;
using orvane::testing::TempFolder;
using testing::readText;
using testing::writeText;

// A shell file: some library bytes, then the payload.
class PayloadTest : public ::testing::Test {
protected:
    // Must stay the first member: members are initialised in declaration order, and both paths
    // below are built from this one.
    TempFolder temp;
    fs::path shell = fs::path(temp.path()) / "X.clap";
    fs::path cache = fs::path(temp.path()) / "cache";

    void makeShell(const std::string& payload) {
        // The literal is split because a hex escape takes in the hex digits that follow it:
        // joined, the E of ELF would become part of the escape.
        writeText(shell,
                  "\x7f"
                  "ELF library bytes" +
                      payload);
    }
    std::string extract() { return extractPayload(shell.string(), cache.string()); }
    // A cache folder that does not exist counts as empty, so a refusal passes whether or not the
    // folder was made first.
    bool cacheIsEmpty() { return !fs::exists(cache) || fs::is_empty(cache); }
};

TEST_F(PayloadTest, UnpacksEveryEntryWithItsFolders) {
    makeShell(encodePayload(
        {{"project.json", "{}"}, {"assets/knob.svg", "<svg/>"}, {"assets/empty", ""}}));
    const std::string folder = extract();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(fs::path(folder).parent_path(), cache);
    const std::string name = fs::path(folder).filename().string();
    EXPECT_EQ(name.rfind("X-", 0), 0u) << name;
    // The shell's stem and a dash, then a 64-bit hash written as 16 hex digits.
    EXPECT_EQ(name.size(), 2u + 16u);
    EXPECT_EQ(readText(fs::path(folder) / "project.json"), "{}");
    EXPECT_EQ(readText(fs::path(folder) / "assets/knob.svg"), "<svg/>");
    EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / "assets/empty"));
    // This marker is what makes a later call reuse the folder; without it the folder counts as
    // unfinished.
    EXPECT_EQ(readText(fs::path(folder) / ".complete"), "1");
    EXPECT_FALSE(fs::exists(folder + ".partial"));
}

TEST_F(PayloadTest, FolderNameCarriesTheHashOfTheEntries) {
    const std::string payload = encodePayload({{"project.json", "{}"}});
    makeShell(payload);
    // Room for 16 digits and the closing null; the zero padding keeps the length the same for
    // small hashes.
    char digits[17];
    // The hash covers the entries alone, so the 16 trailer bytes (length and magic) are cut off
    // first.
    std::snprintf(
        digits, sizeof digits, "%016llx",
        static_cast<unsigned long long>(payloadHash(payload.substr(0, payload.size() - 16))));
    EXPECT_EQ(fs::path(extract()).filename().string(), std::string("X-") + digits);
    // The check above would not notice a changed hash function as long as the extraction used the
    // same one; this fixed value does.
    EXPECT_EQ(payloadHash(""), 0x14650fb0739d0383ull);
}

TEST_F(PayloadTest, FilesWithoutAUsablePayloadAnswerEmptyAndWriteNothing) {
    struct Case {
        const char* why;
        std::string bytes;
    };
    std::string zeroLength(8, '\0');
    std::string tooLong = "\xff\xff\x00\x00\x00\x00\x00\x00";
    // A trailer takes 16 bytes, so the magic alone, with 8, is too short to be one. The wrong
    // magic differs from the right one in its last letter only.
    const Case cases[] = {
        {"no payload",
         "\x7f"
         "ELF just a library, long enough to hold a trailer"},
        {"shorter than a trailer", "ORVANEPK"},
        {"wrong magic", std::string(8, '\0') + "ORVANEPX"},
        {"zero length", "abcdefgh" + zeroLength + "ORVANEPK"},
        {"length beyond the file", "abcdefgh" + tooLong + "ORVANEPK"},
    };
    for (const Case& c : cases) {
        // Written directly, because the library bytes that makeShell puts in front would make the
        // short case long enough for a trailer.
        writeText(shell, c.bytes);
        EXPECT_EQ(extract(), "") << c.why;
        EXPECT_TRUE(cacheIsEmpty()) << c.why;
    }
}

TEST_F(PayloadTest, EntriesThatStartTheFileAreAccepted) {
    // With no library bytes in front, the length in the trailer equals the file size minus 16, the
    // largest value that still fits.
    writeText(shell, encodePayload({{"project.json", "{\"a\":1}"}}));
    const std::string folder = extract();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(readText(fs::path(folder) / "project.json"), "{\"a\":1}");
}

// Entries as bytes, to damage them at will; the trailer is added by `wrap`.
std::string wrap(const std::string& entries) {
    std::string out = entries;
    std::uint64_t z = entries.size();
    // Lowest byte first: a size of 300 (0x12C) becomes 2C 01 and six zero bytes.
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((z >> (8 * i)) & 0xFF));
    return out + "ORVANEPK";
}

TEST_F(PayloadTest, DamagedEntriesLeaveNothingBehind) {
    // The damage comes after a sound entry, so a reader that has already unpacked project.json
    // must still leave the cache empty.
    std::string good = encodePayload({{"project.json", "{}"}});
    good.resize(good.size() - 16);  // the entries alone
    struct Case {
        const char* why;
        std::string entries;
    };
    // An entry is a four-byte name length, the name, an eight-byte data length and the data. The
    // stray bytes are too few for a name length; the other rows announce 9 bytes of name with 2
    // left, stop 2 bytes into the data length, or announce 9 bytes of data with 2 left. The
    // explicit sizes (4+2=6, 4+1+2=7, 4+1+8+2=15) keep the null bytes, at which a plain literal
    // would end.
    const Case cases[] = {
        {"one stray byte after the entries", good + "\x01"},
        {"three stray bytes after the entries", good + "\x01\x02\x03"},
        {"name runs past the end", good + std::string("\x09\x00\x00\x00"
                                                      "ab",
                                                      6)},
        {"length field cut", good + std::string("\x01\x00\x00\x00"
                                                "a"
                                                "\x05\x00",
                                                7)},
        {"data runs past the end", good + std::string("\x01\x00\x00\x00"
                                                      "b"
                                                      "\x09\x00\x00\x00\x00\x00\x00\x00"
                                                      "xy",
                                                      15)},
    };
    for (const Case& c : cases) {
        // The trailer counts the damaged bytes too, so it is correct in itself and the refusal has
        // to come from reading the entries.
        makeShell(wrap(c.entries));
        EXPECT_EQ(extract(), "") << c.why;
        EXPECT_TRUE(cacheIsEmpty()) << c.why;
    }
}

TEST(PayloadNames, OnlyPlainRelativePathsAndOnWindowsOnlyNamesItCanCreate) {
    struct Case {
        // Not a char pointer, because one row holds a null byte in the middle, at which a
        // pointer's text would end.
        std::string name;
        bool portable;  // the format's rule
        bool windows;   // and the names Windows can create
    };
    // The Windows rule only narrows the portable one: no row is refused by the first column and
    // accepted by the second. Dots are refused when a whole path part is "." or "..", not inside a
    // longer part such as "..x". Device names count without regard to case and also with an
    // extension (Aux.txt), but not as the start of a longer word (CONSOLE). The last row is not
    // valid UTF-8.
    const Case cases[] = {
        {"project.json", true, true},
        {"assets/knob.svg", true, true},
        {"a.b/c.d", true, true},
        {"", true, true},
        {"Logo..png", true, true},
        {"assets/a..b/c...wav", true, true},
        {"..x/y", true, true},
        {"assets\\knob.svg", true, false},
        {"a:b.png", false, false},  // a drive-relative path on Windows
        {"assets/a:b.png", true, false},
        {"what?.wav", true, false},
        {"a<b", true, false},
        {"tab\there", true, false},
        {"trailing./x", true, false},
        {"blank /x", true, false},
        {"CON", true, false},
        {"assets/com1.wav", true, false},
        {"lpt9", true, false},
        {"Aux.txt", true, false},
        {"CONSOLE.txt", true, true},
        {"COM0", true, true},
        {"/etc/passwd", false, false},
        {"\\windows\\x", false, false},
        {"C:x", false, false},
        {"c:/x", false, false},
        {"C:\\x", false, false},
        {"\\\\server\\share", false, false},
        {"\\\\?\\C:\\x", false, false},
        {"\\\\.\\device", false, false},
        {"../x", false, false},
        {"assets/../../x", false, false},
        {"./x", false, false},
        {"a/./b", false, false},
        {"a/..", false, false},
        {"..", false, false},
        {std::string("a\0b", 3), false, false},
        {"bad\xC0\xAF", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(payloadNameIsSafe(c.name, false), c.portable) << c.name;
        EXPECT_EQ(payloadNameIsSafe(c.name, true), c.windows) << c.name;
    }
}

TEST(PayloadNames, WindowsSafeFileNames) {
    // Forbidden characters are replaced one for one, while dots and blanks at the end are dropped.
    // A device name gets its underscore before the extension, so com3.x becomes com3_.x. A name of
    // dots alone leaves nothing, so callers must be ready for an empty result.
    const std::pair<std::string, std::string> cases[] = {
        {"My Synth", "My Synth"}, {"What?", "What_"},
        {"a:b/c\\d", "a_b_c_d"},  {"Dots...", "Dots"},
        {"Blank . ", "Blank"},    {"CON", "CON_"},
        {"com3.x", "com3_.x"},    {"CONSOLE", "CONSOLE"},
        {"<|>", "___"},           {"...", ""},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(windowsSafeFileName(name), safe) << name;
}

TEST_F(PayloadTest, NamesWithDotsInARowAreUnpacked) {
    makeShell(encodePayload({{"project.json", "{}"}, {"assets/Logo..png", "png"}}));
    const std::string folder = extract();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(readText(fs::path(folder) / "assets" / "Logo..png"), "png");
}

TEST_F(PayloadTest, UnsafeNamesWriteNothingOutsideTheCache) {
    for (const std::string name : {"../escaped.txt", "/tmp/escaped.txt", "C:escaped.txt"}) {
        // The bad name comes second: one refused name rejects the whole payload, including the
        // sound project.json before it.
        makeShell(encodePayload({{"project.json", "{}"}, {name, "x"}}));
        EXPECT_EQ(extract(), "") << name;
        EXPECT_TRUE(cacheIsEmpty()) << name;
        EXPECT_FALSE(fs::exists(fs::path(temp.path()) / "escaped.txt")) << name;
    }
}

TEST_F(PayloadTest, ASecondCallFindsTheMarkerAndAChangedPayloadGetsItsOwnFolder) {
    makeShell(encodePayload({{"project.json", "{}"}}));
    const std::string first = extract();
    ASSERT_FALSE(first.empty());
    // Proof that nothing is written again: a file changed by hand stays changed.
    writeText(fs::path(first) / "project.json", "edited");
    EXPECT_EQ(extract(), first);
    EXPECT_EQ(readText(fs::path(first) / "project.json"), "edited");

    // One added space changes the entries and so the hash in the folder name. The older folder
    // must stay, as a running plug-in may still read from it.
    makeShell(encodePayload({{"project.json", "{ }"}}));
    const std::string second = extract();
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first);
    EXPECT_TRUE(fs::exists(first));
}

TEST_F(PayloadTest, AnInterruptedExtractionIsReplaced) {
    makeShell(encodePayload({{"project.json", "{}"}}));
    const std::string folder = extract();
    // With the marker gone, the folder looks like one whose extraction stopped midway. The next
    // call must rebuild it under the same name instead of adding to it, which the vanished
    // leftover proves.
    fs::remove(fs::path(folder) / ".complete");
    writeText(fs::path(folder) / "leftover", "x");
    writeText(fs::path(folder + ".partial") / "junk", "x");
    EXPECT_EQ(extract(), folder);
    EXPECT_FALSE(fs::exists(fs::path(folder) / "leftover"));
    EXPECT_TRUE(fs::exists(fs::path(folder) / ".complete"));
    // A staging folder may be another process's extraction in progress: kept.
    EXPECT_TRUE(fs::exists(fs::path(folder + ".partial") / "junk"));
}

TEST_F(PayloadTest, AnExtractionThatLosesTheRaceUsesTheFinishedFolder) {
    makeShell(encodePayload({{"project.json", "{}"}, {"assets/a.bin", "abc"}}));
    std::string other;
    // Another process finishes the same payload while this one is unpacking,
    // and its host starts reading from the finished folder.
    const std::string folder = detail::extractPayload(shell.string(), cache.string(), nullptr, [&] {
        // Runs inside the outer call: this nested extraction puts its folder in place first, so
        // the outer one finds the name already taken.
        other = extract();
        // The payload has no such file, so it would vanish if the outer call replaced the folder.
        writeText(fs::path(other) / "in-use", "host");
    });
    // Without this check, two failed extractions would compare as equal empty strings below.
    ASSERT_NE(other, "");
    EXPECT_EQ(folder, other);
    EXPECT_EQ(readText(fs::path(folder) / "in-use"), "host") << "the finished folder was replaced";
    EXPECT_EQ(readText(fs::path(folder) / "assets" / "a.bin"), "abc");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(cache)) ++entries;
    EXPECT_EQ(entries, 1) << "the loser's staging folder is left";
}

TEST_F(PayloadTest, ABundleWithAProjectNeverLooksForAPayload) {
    const fs::path bundle = fs::path(temp.path()) / "X.clap" / "Contents";
    const fs::path library = bundle / "x86_64-linux" / "X.so";
    writeText(library, "lib" + encodePayload({{"project.json", "{}"}}));
    // Both sources exist now: the library carries a payload and the bundle has a project. The
    // empty cache shows that the payload was not unpacked.
    writeText(bundle / "Resources" / "project.json", "{}");
    EXPECT_EQ(projectDirFor(library.string(), cache.string(), true),
              (bundle / "Resources").generic_string());
    EXPECT_TRUE(cacheIsEmpty());

    // A Resources folder without project.json does not count as a project, so the payload is used
    // next.
    fs::remove(bundle / "Resources" / "project.json");
    const std::string unpacked = projectDirFor(library.string(), cache.string(), true);
    EXPECT_EQ(fs::path(unpacked).parent_path(), cache);

    // With neither source left, the answer is still the Resources folder, although it holds no
    // project.
    writeText(library, "no payload here at all, just bytes");
    EXPECT_EQ(projectDirFor(library.string(), cache.string(), true),
              (bundle / "Resources").generic_string());
}

// The most memory this process has held so far, in bytes; 0 when unknown.
std::size_t peakMemory() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    // Windows requires the structure's size to be filled in before the call.
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.PeakWorkingSetSize;
#else
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    // Linux reports this value in KiB.
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
#endif
}

void putLittleEndian(std::string& out, std::uint64_t value, int bytes) {
    // Appends the lowest byte first, so 9 in 4 bytes gives 09 00 00 00; bits beyond the given
    // width are dropped.
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

TEST_F(PayloadTest, LargePayloadsAreStreamed) {
    // One 96 MiB entry, most of it a hole in the file.
    constexpr std::uint64_t kData = std::uint64_t{96} << 20;
    std::string header;
    // 9 is the length of "assets/b1" and must change with it.
    putLittleEndian(header, 9, 4);
    header += "assets/b1";
    putLittleEndian(header, kData, 8);
    makeShell(header);
    // The added range reads as zeros, which saves this test from holding 96 MiB itself and raising
    // the very peak it measures.
    fs::resize_file(shell, fs::file_size(shell) + kData);
    std::string trailer;
    // The header is 4+9+8 = 21 bytes, so the length is 21 + 100663296 = 100663317.
    putLittleEndian(trailer, header.size() + kData, 8);
    trailer += "ORVANEPK";
    // Append mode keeps what is there, and the temporary stream closes at the end of the
    // statement, so the trailer is on disk before extraction starts.
    std::ofstream(shell, std::ios::binary | std::ios::app) << trailer;

    const std::size_t before = peakMemory();
    // Zero means the peak is unknown, and the comparison below would say nothing.
    ASSERT_GT(before, 0u);
    const std::string folder = extract();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(fs::file_size(fs::path(folder) / "assets/b1"), kData);
    // A peak cannot fall, so this bounds the growth during extraction: 32 MiB is a third of the
    // entry.
    EXPECT_LT(peakMemory(), before + (std::size_t{32} << 20)) << "held far less than the payload";
}

}  // namespace
}  // namespace orvane::plugin
