/*
 * Exercises the file reader on small files in temporary folders: the size limit at its exact edge,
 * empty input, the two size texts and the file stamp. readError() turns a thrown message into a
 * string that can be compared, and touchLater() shifts a file's time by less than a second, which
 * a stamp in whole seconds would miss.
 */
#include "engine/project/file_read.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/testing/temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Gives an empty string when the read succeeds, so a case that expects a message also fails if
// nothing is thrown.
std::string readError(const std::string& path, std::uint64_t maxBytes) {
    try {
        readRegularFile(path, maxBytes);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(FileRead, FileOfExactlyTheLimitIsReadAndOneByteMoreIsRefused) {
    testing::TempFolder folder;
    const std::vector<std::uint8_t> bytes(100, 7);
    const std::string path = folder.write("f.bin", bytes);
    EXPECT_EQ(readRegularFile(path, 100), bytes);
    // Rewrites the same path with 101 bytes, one past the limit.
    folder.write("f.bin", std::vector<std::uint8_t>(101, 7));
    EXPECT_EQ(readError(path, 100), path + ": the file is larger than 100 bytes");
}

TEST(FileRead, EmptyFileReadsAsNoBytes) {
    testing::TempFolder folder;
    EXPECT_TRUE(readRegularFile(folder.write("empty", {})).empty());
}

TEST(FileRead, LimitTextUsesTheLargestWholeUnit) {
    EXPECT_EQ(byteLimitText(std::uint64_t{1} << 30), "1 GiB");
    EXPECT_EQ(byteLimitText(std::uint64_t{3} << 30), "3 GiB");
    // 1.5 GiB is no whole number of GiB, so the text falls back to MiB.
    EXPECT_EQ(byteLimitText(std::uint64_t{1536} << 20), "1536 MiB");
    EXPECT_EQ(byteLimitText(1000), "1000 bytes");
}

TEST(FileRead, SizeTextRoundsUpToWholeUnits) {
    EXPECT_EQ(byteSizeText(100), "100 bytes");
    EXPECT_EQ(byteSizeText(1024), "1 KiB");
    EXPECT_EQ(byteSizeText(1025), "2 KiB");
    // 1024 MiB and one byte round up to 1025; this text has no GiB unit.
    EXPECT_EQ(byteSizeText((std::uint64_t{1} << 30) + 1), "1025 MiB");
    EXPECT_EQ(byteSizeText(std::uint64_t{4} << 30), "4096 MiB");
}

// Moves the file's last-modification time 1.5 microseconds on. (The C
// runtime's time setter on Windows has whole seconds only.)
void touchLater(const std::string& path) {
#ifdef _WIN32
    HANDLE file =
        CreateFileW(pathFromUtf8(path).c_str(), FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // ASSERT leaves only this function, not the calling test, and needs its void return type.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME time{};
    ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &time));
    // The two 32-bit halves are joined so that a carry out of the low one reaches the high one. 15
    // ticks are 1500 nanoseconds.
    ULARGE_INTEGER ticks{};
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = time.dwHighDateTime;
    ticks.QuadPart += 15;  // 100-nanosecond ticks
    time.dwLowDateTime = ticks.LowPart;
    time.dwHighDateTime = ticks.HighPart;
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
#else
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::nanoseconds(1500));
#endif
}

TEST(FileRead, StampTellsSizeAndTimeAndIsEmptyForNonFiles) {
    testing::TempFolder folder;
    const std::string path = folder.write("f.bin", std::vector<std::uint8_t>(10, 1));
    const auto before = regularFileStamp(path);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->size, 10u);

    touchLater(path);
    const auto touched = regularFileStamp(path);
    ASSERT_TRUE(touched.has_value());
    EXPECT_NE(touched->modified, before->modified);  // full resolution, not seconds
    EXPECT_EQ(touched->size, 10u);

    // The folder exists but is not a regular file, and the other path does not exist; both give an
    // empty stamp.
    EXPECT_FALSE(regularFileStamp(folder.path()).has_value());
    EXPECT_FALSE(regularFileStamp(folder.file("absent")).has_value());
}

}  // namespace
}  // namespace orvane
