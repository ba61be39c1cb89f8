// Test helpers of the updater: minisign keys and signatures made at test time
// with the minisign tool, and zips written with libzip.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvane_studio::updater::testing {

// A minisign key pair without a password, made in `folder`.
struct KeyPair {
    std::filesystem::path public_file;
    std::filesystem::path secret_file;
    // The base64 of the whole public-key file (152 characters).
    std::string public_key;
};
KeyPair make_key(const std::filesystem::path& folder, const std::string& name);

// The base64 of the whole signature file that `minisign -S` writes for `file`
// with the trusted comment `comment` ("ED", or the legacy "Ed").
std::string sign(const std::filesystem::path& file, const KeyPair& key,
                 const std::string& comment = "orvane test", bool legacy = false);

// The signature file's text from its base64 form, and back.
std::string from_base64(const std::string& text);
std::string to_base64(const std::string& bytes);

struct ZipEntry {
    std::string name;     // a folder ends with "/"
    std::string content;  // a link's target for S_IFLNK
    mode_t mode = S_IFREG | 0644;
};
void write_zip(const std::filesystem::path& zip, const std::vector<ZipEntry>& entries);

}  // namespace orvane_studio::updater::testing
