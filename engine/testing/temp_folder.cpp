/*
 * Creates a randomly named folder on construction and deletes the tree on destruction, so the
 * object must outlive any use of its files. Paths are held as UTF-8 text and converted to
 * filesystem paths for each operation.
 */
#include "engine/testing/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "engine/project/file_read.h"

namespace orvane::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    const fs::path base = fs::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / ("orvane-test-" + std::to_string(random()));
        // create_directory returns false when the folder already exists, so a folder made by
        // someone else is not adopted; the next random name is tried.
        if (fs::create_directory(candidate)) {
            path_ = utf8FromPath(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot make a folder in " + utf8FromPath(base));
}

TempFolder::~TempFolder() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(pathFromUtf8(path_), ec);
}

std::string TempFolder::file(const std::string& name) const { return path_ + "/" + name; }

std::string TempFolder::write(const std::string& name,
                              const std::vector<std::uint8_t>& bytes) const {
    const fs::path target = pathFromUtf8(path_) / pathFromUtf8(name);
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so the check after it also catches a write that fails
    // only at the end.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + utf8FromPath(target));
    return utf8FromPath(target);
}

}  // namespace orvane::testing
