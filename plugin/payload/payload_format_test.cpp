// The payload format: encoding, the entry order, the trailer rules, reading
// one entry of a file that may be anyone's, and the files of a project copy.
#include "plugin/payload/payload_format.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/testing/temp_folder.h"

namespace orvane::plugin {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before the test reads them.
void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Writes the integers separately from the library's own putLe, so the expected bytes do not come
// from the code under test.
std::string le(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

TEST(PayloadFormat, OneEntryHasTheDocumentedBytes) {
    const std::string json(510, 'x');
    const std::string payload = encodePayload({{"project.json", json}});
    // The entry takes 4 + 12 + 8 + 510 = 534 bytes, which is the length stored in the trailer; the
    // 16 trailer bytes make 550.
    EXPECT_EQ(payload, le(12, 4) + "project.json" + le(510, 8) + json + le(534, 8) + "ORVANEPK");
    EXPECT_EQ(payload.size(), 550u);
}

TEST(PayloadFormat, NamesCompareComponentByComponent) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    // Covers both directions of the prefix rule, equal names, and plain byte order: "." sorts
    // before "p", and "B" (0x42) before "a" (0x61), so case is not folded.
    const Case cases[] = {
        {"assets/a/b.wav", "assets/a.wav", true},
        {"a/b", "a.txt", true},
        {"a", "a/b", true},
        {"a/b", "a", false},
        {"a/b", "a/b", false},
        {".orvane/Info.plist", "project.json", true},
        {"B", "a", true},
        {"a/c", "a/b/z", false},
    };
    for (const Case& c : cases) EXPECT_EQ(payloadNameLess(c.a, c.b), c.less) << c.a << " " << c.b;
    std::vector<PayloadEntry> entries = {
        {"assets/a.wav", ""}, {"project.json", ""}, {"assets/a/b.wav", ""}};
    sortPayloadEntries(entries);
    EXPECT_EQ(entries[0].name, "assets/a/b.wav");
    EXPECT_EQ(entries[1].name, "assets/a.wav");
}

TEST(PayloadFormat, ATrailerIsOursOnlyWhenItsLengthFitsTheFile) {
    struct Case {
        const char* why;
        std::string file;
        std::size_t kept;  // the bytes withoutPayload keeps
    };
    // Two literals, because in one the "E" after \x7f would be read as another hex digit. The text
    // is 12 bytes long.
    const std::string library =
        "\x7f"
        "ELF library";
    // With the 12-byte library and 16-byte trailer the file has 28 bytes, so Z = 12 just fits and
    // leaves nothing, while Z = 13 is refused and all 28 stay. With two payloads in a row only the
    // last one is cut off.
    const Case cases[] = {
        {"a payload", library + encodePayload({{"a", "1"}}), library.size()},
        {"a payload of two", encodePayload({{"a", "1"}}) + encodePayload({{"b", "2"}}),
         encodePayload({{"a", "1"}}).size()},
        {"no magic", library + le(2, 8) + "ORVANEPX", library.size() + 16},
        {"zero length", library + le(0, 8) + "ORVANEPK", library.size() + 16},
        {"more than the file holds", library + le(library.size() + 1, 8) + "ORVANEPK",
         library.size() + 16},
        {"exactly the file", library + le(library.size(), 8) + "ORVANEPK", 0},
        {"short", "ORVANEPK", 8},
    };
    for (const Case& c : cases) EXPECT_EQ(withoutPayload(c.file).size(), c.kept) << c.why;
}

class PayloadFiles : public ::testing::Test {
protected:
    // Declared first because `root` and `file` are built from its path, and members are
    // initialised in order of declaration.
    orvane::testing::TempFolder temp;
    fs::path root = fs::path(temp.path()) / "project";
    fs::path file = fs::path(temp.path()) / "X.clap";
};

TEST_F(PayloadFiles, ReadsOneEntryOfAFile) {
    write(file, "library" + encodePayload({{"-first", "1"},
                                           {".orvane/Info.plist", "<plist/>"},
                                           {"project.json", "{}"}}));
    EXPECT_EQ(readPayloadEntry(file, ".orvane/Info.plist"), "<plist/>");
    EXPECT_EQ(readPayloadEntry(file, "project.json"), "{}");
    EXPECT_EQ(readPayloadEntry(file, "missing"), std::nullopt);
    // "project.json" is the third entry, so a walk of two headers ends before it.
    EXPECT_EQ(readPayloadEntry(file, "project.json", {.maxEntries = 2}), std::nullopt);
    // The data "<plist/>" is 8 bytes, one more than allowed.
    EXPECT_EQ(readPayloadEntry(file, ".orvane/Info.plist", {.maxData = 7}), std::nullopt);
    // The name has 18 characters. "-first" with 6 passes the limit, so the walk stops at the
    // second header.
    EXPECT_EQ(readPayloadEntry(file, ".orvane/Info.plist", {.maxNameLength = 10}), std::nullopt);
    EXPECT_EQ(readPayloadEntry(root / "none", "project.json"), std::nullopt);
}

TEST_F(PayloadFiles, DamagedEntriesAreNotRead) {
    const std::string good = encodePayload({{"a", "1"}});
    const std::string entries = good.substr(0, good.size() - 16);
    // The first two differ only in which length lies: 200 for a name and 99 for data, in entries
    // of 14 bytes. The last two are 5 bytes and 1 byte long, too short for the fields a header
    // needs.
    const std::string cases[] = {
        le(200, 4) + "a" + le(1, 8) + "1",  // a name running past the entries
        le(1, 4) + "a" + le(99, 8) + "1",   // data running past the entries
        le(1, 4) + "a",                     // a header cut short
        std::string("\x01", 1),             // less than a name length
    };
    for (const std::string& bad : cases) {
        // The trailer states the true length of the bad bytes, so the payload is found and only
        // the checks on the entries can refuse it.
        write(file, "library" + bad + le(bad.size(), 8) + "ORVANEPK");
        EXPECT_EQ(readPayloadEntry(file, "a"), std::nullopt) << bad.size();
    }
    // The same file layout with intact entries does read, which shows that the refusals above come
    // from the damage and not from the hand-made trailer.
    write(file, "library" + entries + le(entries.size(), 8) + "ORVANEPK");
    EXPECT_EQ(readPayloadEntry(file, "a"), "1");
}

TEST_F(PayloadFiles, AProjectCopyLeavesOutHiddenAndTemporaryNames) {
    write(root / "project.json", "{}");
    write(root / "assets/a/b.wav", "b");
    write(root / "assets/a.wav", "a");
    write(root / ".DS_Store", "");
    write(root / "notes.tmp", "");
    // "config" and "x" are ordinary names; they stay out because the folder above them is skipped,
    // at the top level and further down.
    write(root / ".git/config", "");
    write(root / "assets/.hidden/x", "");
#ifndef _WIN32
    // Links (to a file, a folder or a device) and pipes bring nothing in.
    write(root / "../outside/key", "secret");
    fs::create_symlink(root / "../outside/key", root / "assets/key");
    fs::create_symlink(root / "../outside", root / "assets/elsewhere");
    // The device gives bytes without end, and opening a pipe for reading waits for a writer, so
    // taking either as a regular file would hang whoever reads it.
    fs::create_symlink("/dev/zero", root / "assets/zero.wav");
    ASSERT_EQ(::mkfifo((root / "assets/pipe.wav").c_str(), 0600), 0);
#endif
    std::error_code error;
    fs::path failedAt;
    std::vector<std::string> names;
    for (const PayloadFile& f : payloadFiles(root, leftOutOfProjectCopy, error, failedAt))
        names.push_back(f.name);
    EXPECT_FALSE(error);
    // Comparing the whole list checks the order as well as what is missing: the folder "a" comes
    // before the file "a.wav".
    EXPECT_EQ(names, (std::vector<std::string>{"assets/a/b.wav", "assets/a.wav", "project.json"}));

    // The listing fails at the root itself, so the root is the folder reported.
    payloadFiles(root / "missing", leftOutOfProjectCopy, error, failedAt);
    EXPECT_TRUE(error);
    EXPECT_EQ(failedAt, root / "missing");
}

}  // namespace
}  // namespace orvane::plugin
