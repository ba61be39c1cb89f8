/*
 * Chooses the folder a shell loads its project from, and hashes a payload held in memory.
 */
#include "plugin/product/payload.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "engine/project/file_read.h"
#include "engine/project/utf8_text.h"
#include "plugin/product/path_text.h"

namespace orvane::plugin {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::uint64_t payloadHash(std::string_view bytes) {
    PayloadHash hash;
    hash.add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return hash.value();
}

std::string projectDirFor(const std::string& modulePath, const std::string& cacheDir,
                          bool inBundle) {
    // Without a payload the caller gets the module's own path, a file and not a folder.
    if (!inBundle) {
        std::string unpacked = extractPayload(modulePath, cacheDir);
        return unpacked.empty() ? modulePath : unpacked;
    }
    // For example, "A/Contents/x/shell.so" leads to "A/Contents/Resources".
    const fs::path candidate = pathFromUtf8(modulePath).parent_path().parent_path() / "Resources";
    std::error_code ec;
    // An error while looking counts as not found, and the payload is tried next.
    if (fs::exists(candidate / "project.json", ec) && !ec) return pathText(candidate);
    std::string unpacked = extractPayload(modulePath, cacheDir);
    return unpacked.empty() ? pathText(candidate) : unpacked;
}

}  // namespace orvane::plugin
