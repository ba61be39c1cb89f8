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

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

bool payloadNameIsSafe(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return false;
    if (!isValidUtf8(name)) return false;
    if (!name.empty() && isSeparator(name[0]))
        return false;  // a root, or "\\server", "\\?\", "\\.\"
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return false;
    return name.find("..") == std::string_view::npos;
}

std::uint64_t payloadHash(std::string_view bytes) {
    PayloadHash hash;
    hash.add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return hash.value();
}

std::string projectDirFor(const std::string& modulePath, const std::string& cacheDir,
                          bool inBundle) {
    if (!inBundle) {
        std::string unpacked = extractPayload(modulePath, cacheDir);
        return unpacked.empty() ? modulePath : unpacked;
    }
    const fs::path candidate = pathFromUtf8(modulePath).parent_path().parent_path() / "Resources";
    std::error_code ec;
    if (fs::exists(candidate / "project.json", ec) && !ec) return pathText(candidate);
    std::string unpacked = extractPayload(modulePath, cacheDir);
    return unpacked.empty() ? pathText(candidate) : unpacked;
}

}  // namespace orvane::plugin
