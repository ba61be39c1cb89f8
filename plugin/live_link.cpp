#include "plugin/live_link.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/project/file_read.h"
#include "engine/project/project.h"
#include "plugin/folders.h"

namespace orvane::plugin {

namespace fs = std::filesystem;

namespace {

// The live-link file is a few lines; anything far larger is not one.
constexpr std::streamsize kMaxLinkFileBytes = 64 * 1024;

}  // namespace

std::string LiveLink::linkedProject(const std::string& productId) {
    try {
        const std::string data = userDataDir();
        if (data.empty() || productId.empty()) return {};
        std::ifstream file(data + "/LiveLink/" + productId + ".json", std::ios::binary);
        if (!file) return {};
        std::string text;
        text.resize(static_cast<size_t>(kMaxLinkFileBytes) + 1);
        file.read(text.data(), kMaxLinkFileBytes + 1);
        const std::streamsize got = file.gcount();
        if (got > kMaxLinkFileBytes) return {};
        text.resize(static_cast<size_t>(got));
        const Json doc = Json::parse(text, nullptr, false, false);
        if (!doc.is_object()) return {};
        const auto project = doc.find("project");
        if (project == doc.end() || !project->is_string()) return {};
        const std::string folder = project->get<std::string>();
        std::error_code error;
        if (folder.empty() || !fs::is_directory(folder, error)) return {};
        return folder;
    } catch (...) {
        return {};
    }
}

void LiveLink::watch(const std::string& folder) {
    folder_ = folder;
    files_ = snapshot();
}

void LiveLink::clear() {
    folder_.clear();
    files_.clear();
}

LiveLink::Files LiveLink::snapshot() const {
    Files files;
    if (folder_.empty()) return files;
    try {
        std::error_code error;
        fs::recursive_directory_iterator it(folder_, fs::directory_options::skip_permission_denied,
                                            error);
        std::size_t entries = 0;
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (++entries > kMaxEntries) break;
            const fs::directory_entry& entry = *it;
            const fs::path leaf = entry.path().filename();
            const auto& name = leaf.native();
            if (!name.empty() && name[0] == '.') {
                std::error_code kind;
                if (entry.is_directory(kind) && !entry.is_symlink(kind))
                    it.disable_recursion_pending();
                continue;
            }
            std::error_code kind;
            if (!entry.is_regular_file(kind)) continue;
            const auto time = entry.last_write_time(kind);
            if (kind) continue;
            files.emplace(utf8FromPath(entry.path()), time);
        }
    } catch (...) {
        // A walk that fails part-way keeps what it saw.
    }
    return files;
}

bool LiveLink::poll() {
    if (folder_.empty()) return false;
    Files now = snapshot();
    if (now == files_) return false;
    files_ = std::move(now);
    return true;
}

}  // namespace orvane::plugin
