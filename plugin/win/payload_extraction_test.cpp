// Unpacking the payload appended to a shell file, with small fake shell files
// ("MZ" and a few bytes, then the payload) in a temporary folder.
#include "plugin/win/payload_extraction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/project/file_read.h"
#include "engine/testing/temp_folder.h"
#include "plugin/win/path_text.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first
#include <psapi.h>
#endif

namespace orvane::plugin {
namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

// One payload entry before encoding. The name is kept as raw bytes, so tests can give it unsafe
// paths or invalid UTF-8.
struct Entry {
    std::string name;
    Bytes data;
};

// Writes the low byte first, whatever the machine's own order: 0x0102 with a count of 4 becomes 02
// 01 00 00.
void putLittleEndian(Bytes& out, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Both lengths count bytes, not characters. "project.json" with "{}" takes 4 + 12 + 8 + 2 = 26
// bytes.
Bytes encodeEntry(const Entry& e) {
    Bytes out;
    putLittleEndian(out, e.name.size(), 4);
    out += e.name;
    putLittleEndian(out, e.data.size(), 8);
    return out + e.data;
}

Bytes encodeEntries(const std::vector<Entry>& entries) {
    Bytes out;
    for (const Entry& e : entries) out += encodeEntry(e);
    return out;
}

// The size and magic are parameters so that a test can state a wrong one. With the usual magic the
// trailer is 8 + 8 = 16 bytes.
Bytes trailer(std::uint64_t entriesSize, const std::string& magic = "ORVANEPK") {
    Bytes out;
    putLittleEndian(out, entriesSize, 8);
    return out + magic;
}

// The stated length always matches the entries given, even damaged ones, so such a file gets past
// the trailer check and fails while its entries are read.
Bytes withPayload(const Bytes& entries) { return entries + trailer(entries.size()); }

const Bytes kCode = "MZ\x90\x00 not really a program";

// Sixteen digits and the closing zero fill the 17 chars. Small values are padded with zeros, so a
// folder suffix keeps its fixed width.
std::string hex16(std::uint64_t value) {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
    return digits;
}

std::uint64_t hashOf(const Bytes& bytes) {
    PayloadHash hash;
    hash.add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return hash.value();
}

// Keeps the modules and the cache in one temporary folder, so a test can look at the cache alone
// or at everything that was written.
class PayloadExtraction : public ::testing::Test {
protected:
    // Writes the fake shell file "Shell Ä.clap" and returns its path.
    std::string shell(const Bytes& bytes, const std::string& name = "Shell \u00c4.clap") {
        // Calls that leave the name at its default share one path, so the folders of two such
        // shells can differ only by the payload hash.
        return temp_.write("modules/" + name,
                           std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    std::string extract(const std::string& module, std::string* failure = nullptr) {
        return extractPayload(module, cache_, failure);
    }
    // Everything below the cache folder, as "/"-separated relative names.
    std::vector<std::string> cacheListing() const {
        std::vector<std::string> names;
        std::error_code ec;
        // A cache folder that was never made counts as empty; the iterator below would throw on
        // it.
        if (!fs::exists(pathFromUtf8(cache_), ec)) return names;
        for (const auto& item : fs::recursive_directory_iterator(pathFromUtf8(cache_))) {
            std::string name = utf8FromPath(fs::relative(item.path(), pathFromUtf8(cache_)));
            // Windows may give backslashes here, while the expected names in the tests use "/".
            for (char& c : name) {
                if (c == '\\') c = '/';
            }
            names.push_back(name);
        }
        return names;
    }
    static Bytes read(const std::string& path) {
        const std::vector<unsigned char> bytes = readRegularFile(path);
        return Bytes(bytes.begin(), bytes.end());
    }

    // Declared before `cache_`, whose initializer calls it; members are initialized in the order
    // of their declaration.
    testing::TempFolder temp_;
    // Expected folders are built by appending to this text, so it has to be spelled the way
    // extractPayload spells its result. The snowman takes every test through a path beyond ASCII.
    std::string cache_ = pathText(pathFromUtf8(temp_.file("cache \u2603/Bundles")));
};

TEST(PayloadHashTest, IsFnv1aFromItsOwnStartValue) {
    EXPECT_EQ(PayloadHash().value(), 0x14650fb0739d0383ULL);
    // One FNV-1a step: xor the byte in, then multiply by the prime 0x100000001b3. In the lowest
    // byte, 0x83 xor 0x61 is 0xe2, and 0xe2 * 0xb3 = 0x9e06, hence the ending 06.
    EXPECT_EQ(hashOf("a"), 0x44bd8ad473cd9906ULL);
    EXPECT_EQ(hashOf("ORVANEPK"), 0xb782c5777369423fULL);
    // Fed in pieces or whole: the same value.
    PayloadHash pieces;
    pieces.add(reinterpret_cast<const unsigned char*>("ORVA"), 4);
    pieces.add(reinterpret_cast<const unsigned char*>("NEPK"), 4);
    EXPECT_EQ(pieces.value(), hashOf("ORVANEPK"));
}

TEST_F(PayloadExtraction, FilesWithoutAPayloadAnswerEmptyAndTouchNothing) {
    const Bytes entries = encodeEntries({{"project.json", "{}"}});
    struct Case {
        const char* why;
        Bytes file;
    };
    // The magic alone is 8 bytes, half a trailer. The last case has no code in front: with some
    // there, a length one byte too large would still fall inside the file.
    const Case cases[] = {
        {"empty file", ""},
        {"shorter than the trailer", "ORVANEPK"},
        {"no magic", kCode + entries + trailer(entries.size(), "ORVANEPX")},
        {"zero length", kCode + trailer(0)},
        {"length past the file", entries + trailer(entries.size() + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string failure;
        EXPECT_EQ(extract(shell(c.file), &failure), "");
        EXPECT_EQ(failure, "no payload");
    }
    EXPECT_EQ(extract(temp_.file("modules/absent.clap")), "");
    // Stricter than an empty listing: the cache folder itself must not have been made.
    EXPECT_FALSE(fs::exists(pathFromUtf8(cache_))) << "nothing is created";
}

TEST_F(PayloadExtraction, UnpacksEveryEntryBelowAFolderNamedAfterTheHash) {
    // No entry stands for a folder, so parents come from the names, with either separator. The
    // RIFF data needs its explicit length of 6 to keep its zero bytes. The nameless entry has
    // data, which must be stepped over for the entry after it to be read.
    const Bytes entries = encodeEntries({
        {"project.json", "{\"orvane\": 0}"},
        {"assets/knob.svg", "<svg/>"},
        {"assets\\deep/sub\\wave \u00e9.wav", Bytes("RIFF\0\0", 6)},
        {"", "data of a nameless entry goes nowhere"},
        {"assets/empty.bin", ""},
    });
    const std::string module = shell(kCode + withPayload(entries));
    std::string failure;
    const std::string folder = extract(module, &failure);
    ASSERT_NE(folder, "") << failure;

    // The hash covers the entries alone, neither the code before them nor the trailer.
    EXPECT_EQ(folder, cache_ + "/Shell \u00c4-" + hex16(hashOf(entries)));
    EXPECT_EQ(read(folder + "/project.json"), "{\"orvane\": 0}");
    EXPECT_EQ(read(folder + "/assets/knob.svg"), "<svg/>");
    EXPECT_EQ(read(folder + "/assets/deep/sub/wave \u00e9.wav"), Bytes("RIFF\0\0", 6));
    EXPECT_EQ(read(folder + "/assets/empty.bin"), "");
    EXPECT_EQ(read(folder + "/.complete"), "1");
    const std::string name = utf8FromPath(pathFromUtf8(folder).filename());
    EXPECT_TRUE(std::regex_match(name, std::regex(".*-[0-9a-f]{16}"))) << name;
    // The list is exact and includes folders, so it also shows that the nameless entry left no
    // file.
    EXPECT_THAT(cacheListing(),
                ::testing::UnorderedElementsAre(
                    name, name + "/.complete", name + "/project.json", name + "/assets",
                    name + "/assets/knob.svg", name + "/assets/deep", name + "/assets/deep/sub",
                    name + "/assets/deep/sub/wave \u00e9.wav", name + "/assets/empty.bin"))
        << "no staging folder is left";
}

// The stated length equals everything before the trailer, the largest value a file can hold.
TEST_F(PayloadExtraction, EntriesMayStartAtTheFirstByteOfTheFile) {
    const std::string folder = extract(shell(withPayload(encodeEntries({{"project.json", "{}"}}))));
    ASSERT_NE(folder, "");
    EXPECT_EQ(read(folder + "/project.json"), "{}");
}

TEST_F(PayloadExtraction, DamagedPayloadsLeaveNothingBehind) {
    const Bytes good = encodeEntry({"project.json", "{}"});
    // 4 + 15 + 8 + 10 = 37 bytes. The cuts below leave 5 of the 15 name bytes, 3 of the 8 length
    // bytes, and 9 of the 10 data bytes.
    const Bytes last = encodeEntry({"assets/last.bin", "0123456789"});
    struct Case {
        const char* why;
        Bytes entries;
    };
    // A sound entry comes first each time, so the damage shows only after one entry has been read.
    // One to three spare bytes are too few for the next 4-byte name length.
    const Case cases[] = {
        {"1 byte after the last entry", good + "x"},
        {"2 bytes after the last entry", good + "xy"},
        {"3 bytes after the last entry", good + "xyz"},
        {"name runs past the end", good + last.substr(0, 4 + 5)},
        {"data length cut", good + last.substr(0, 4 + 15 + 3)},
        {"data runs past the end (an empty file was made first)",
         good + last.substr(0, last.size() - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string failure;
        EXPECT_EQ(extract(shell(kCode + withPayload(c.entries)), &failure), "");
        EXPECT_EQ(failure, "damaged payload");
        EXPECT_THAT(cacheListing(), ::testing::IsEmpty());
    }
}

TEST_F(PayloadExtraction, NamesThatLeaveTheFolderAreRefused) {
    // The rule is wider than real escapes: "a..b" and "..." are refused for their neighbouring
    // dots, and "x:y" because it reads as a drive letter.
    for (const char* name : {"/etc/x", "\\x", "C:x", "c:/x", "C:\\x", "z:", "\\\\server\\share\\x",
                             "\\\\?\\C:\\x", "\\\\.\\pipe\\x", "..", "../x", "..\\x", "a/../../x",
                             "a\\..\\..\\x", "a/..", "a..b", "assets/x..", "...", "x:y"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(payloadNameIsSafe(name));
        // The harmless entry stands first, so the refusal must also leave no trace of an entry
        // that was fine.
        const Bytes entries = encodeEntries({{"project.json", "{}"}, {name, "escaped"}});
        std::string failure;
        EXPECT_EQ(extract(shell(kCode + withPayload(entries)), &failure), "");
        EXPECT_EQ(failure, "unsafe path in payload");
        EXPECT_THAT(cacheListing(), ::testing::IsEmpty());
    }
    // Single dots are allowed, also in front. The empty name passes here because such an entry is
    // skipped, not written.
    for (const char* name : {"", "project.json", "assets/knob.svg", "a.b/c.d", ".hidden", "x"}) {
        EXPECT_TRUE(payloadNameIsSafe(name)) << name;
    }
    // Nothing was written beside the cache either.
    std::vector<std::string> top;
    // Walks the whole temporary folder, since an escaped file would land outside the cache. Only
    // the fake shell file may turn up.
    for (const auto& item : fs::recursive_directory_iterator(pathFromUtf8(temp_.path()))) {
        if (!item.is_directory()) top.push_back(utf8FromPath(item.path().filename()));
    }
    EXPECT_THAT(top, ::testing::Each(::testing::EndsWith(".clap")));
}

TEST_F(PayloadExtraction, InvalidUtf8NamesAreRefused) {
    // In turn: a byte that UTF-8 never uses, a two-byte sequence cut short, an overlong form of
    // "/", and a lone UTF-16 surrogate.
    for (const char* name : {"\xff.txt", "caf\xc3", "\xc0\xaf", "\xed\xa0\x80.bin"}) {
        const Bytes entries = encodeEntries({{name, "x"}});
        std::string failure;
        EXPECT_EQ(extract(shell(kCode + withPayload(entries)), &failure), "");
        EXPECT_EQ(failure, "invalid UTF-8 in payload");
        EXPECT_THAT(cacheListing(), ::testing::IsEmpty());
    }
}

TEST_F(PayloadExtraction, SecondCallFindsTheFinishedFolderAndNewPayloadsGetTheirOwn) {
    const Bytes entries = encodeEntries({{"project.json", "{\"v\": 1}"}});
    const std::string module = shell(kCode + withPayload(entries));
    const std::string first = extract(module);
    ASSERT_NE(first, "");
    // Changes a file inside the finished folder, so that a second unpacking would be noticed. The
    // temporary folder takes names relative to itself, hence the conversion.
    temp_.write(utf8FromPath(fs::relative(pathFromUtf8(first), pathFromUtf8(temp_.path()))) +
                    "/project.json",
                {'m', 'i', 'n', 'e'});
    EXPECT_EQ(extract(module), first);
    EXPECT_EQ(read(first + "/project.json"), "mine") << "a finished folder is never written again";

    const Bytes changed = encodeEntries({{"project.json", "{\"v\": 2}"}});
    // Same module name, other entries: the new hash alone leads to a second folder.
    const std::string second = extract(shell(kCode + withPayload(changed)));
    ASSERT_NE(second, "");
    EXPECT_NE(second, first);
    EXPECT_EQ(read(second + "/project.json"), "{\"v\": 2}");
    EXPECT_TRUE(fs::exists(pathFromUtf8(first))) << "old extractions stay";
}

TEST_F(PayloadExtraction, InterruptedExtractionsAreReplacedAndOtherStagingFoldersKept) {
    const Bytes entries = encodeEntries({{"project.json", "{}"}});
    const std::string module = shell(kCode + withPayload(entries));
    const std::string name = "Shell \u00c4-" + hex16(hashOf(entries));
    // The rest of an interrupted run: the folder without its marker.
    temp_.write("cache \u2603/Bundles/" + name + "/stale.txt", {'x'});
    // Another process's extraction in progress.
    temp_.write("cache \u2603/Bundles/" + name + ".partial-99999-1/project.json", {'y'});

    // Without its marker the old folder counts as unfinished and is replaced as a whole, not
    // filled up, so stale.txt must go. The ".partial-" folder is another process's staging folder
    // and must survive.
    const std::string folder = extract(module);
    ASSERT_EQ(folder, cache_ + "/" + name);
    EXPECT_FALSE(fs::exists(pathFromUtf8(folder + "/stale.txt")));
    EXPECT_EQ(read(folder + "/project.json"), "{}");
    EXPECT_EQ(read(folder + "/.complete"), "1");
    EXPECT_EQ(read(cache_ + "/" + name + ".partial-99999-1/project.json"), "y");
}

TEST_F(PayloadExtraction, ExtractionThatLosesTheRaceUsesTheFinishedFolder) {
    const Bytes entries = encodeEntries({{"project.json", "{}"}, {"assets/a.bin", "abc"}});
    const std::string module = shell(kCode + withPayload(entries));
    std::string other;
    // Another process finishes the same payload while this one is unpacking,
    // and its host starts reading from the finished folder.
    const std::string folder = detail::extractPayload(module, cache_, nullptr, [&] {
        // Runs once the outer call's staging folder is complete, so this inner call puts its
        // folder in place first and the outer move meets a finished one.
        other = extractPayload(module, cache_);
        // Only the inner call's folder gets this file; if the outer call replaced that folder, the
        // file would be lost.
        std::ofstream(pathFromUtf8(other + "/in-use"), std::ios::binary) << "host";
    });
    ASSERT_NE(other, "");
    EXPECT_EQ(folder, other);
    EXPECT_EQ(read(folder + "/in-use"), "host") << "the finished folder was kept, not replaced";
    EXPECT_EQ(read(folder + "/assets/a.bin"), "abc");
    const std::string name = utf8FromPath(pathFromUtf8(folder).filename());
    EXPECT_THAT(cacheListing(), ::testing::UnorderedElementsAre(
                                    name, name + "/.complete", name + "/project.json",
                                    name + "/assets", name + "/assets/a.bin", name + "/in-use"))
        << "the loser's staging folder is gone";
}

#ifdef _WIN32
// The peak belongs to the whole process and never falls. A failed query gives 0, which the caller
// must rule out before comparing.
std::size_t peakMemory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.PeakWorkingSetSize;
}

TEST_F(PayloadExtraction, LargePayloadsAreStreamed) {
    // One 96 MiB entry, most of it a hole in the file.
    constexpr std::uint64_t kData = std::uint64_t{96} << 20;
    // Built by hand, since encodeEntry would need the 96 MiB in memory and spoil the measurement.
    // It is 4 + 9 + 8 = 21 bytes long.
    Bytes header;
    putLittleEndian(header, 9, 4);
    header += "assets/b1";
    putLittleEndian(header, kData, 8);
    const std::string module = shell(kCode + header);
    // Grows the file to exactly the end of the declared data without writing it; the trailer is
    // then appended behind the gap.
    fs::resize_file(pathFromUtf8(module), kCode.size() + header.size() + kData);
    std::ofstream(pathFromUtf8(module), std::ios::binary | std::ios::app)
        << trailer(header.size() + kData);

    const std::size_t before = peakMemory();
    ASSERT_GT(before, 0u);
    std::string failure;
    const std::string folder = extract(module, &failure);
    ASSERT_NE(folder, "") << failure;
    EXPECT_EQ(fs::file_size(pathFromUtf8(folder + "/assets/b1")), kData);
    // Since the peak only rises, the difference is what this extraction added: less than 32 MiB
    // for 96 MiB of data.
    EXPECT_LT(peakMemory(), before + (std::size_t{32} << 20)) << "held far less than the payload";
}
#endif

}  // namespace
}  // namespace orvane::plugin
