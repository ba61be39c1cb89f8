/*
 * Checks the digest of short texts against known values, then the file reader against the one-shot
 * function and the error numbers it reports.
 */
#include "studio/src/account/sha256.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "engine/testing/temp_folder.h"

namespace orvane_studio::account {
namespace {

TEST(Sha256Test, KnownDigestsOfBytesAndFiles) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A file longer than one read piece gives the digest of all its bytes.
    orvane::testing::TempFolder folder;
    // Three bytes more than the 1 MiB buffer, so one read cannot take in the whole file.
    const std::string bytes((std::size_t{1} << 20) + 3, 'x');
    const std::string path = folder.file("big");
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(sha256_file(path), sha256_hex(bytes));
    int failure = 0;
    EXPECT_FALSE(sha256_file(folder.file("missing"), &failure));
    EXPECT_EQ(failure, ENOENT) << "the reason travels with the failure";
    // Opening a folder for reading succeeds on Linux; the read fails, which covers the second
    // error path.
    EXPECT_FALSE(sha256_file(folder.path(), &failure)) << "a folder cannot be read";
    EXPECT_EQ(failure, EISDIR);
}

}  // namespace
}  // namespace orvane_studio::account
