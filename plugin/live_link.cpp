/*
 * Reads which project folder a product's link file names, and notices changes in a watched folder
 * by comparing snapshots. watch() stores the folder and takes the baseline; poll() takes a fresh
 * snapshot and, when it differs, makes it the new baseline, so one change is reported once. Before
 * watch() and after clear() the folder is empty and poll() reports nothing.
 */
#include "plugin/live_link.h"

#include <fstream>
#include <system_error>

#include "engine/project/file_read.h"
#include "engine/project/product_id.h"
#include "engine/project/project.h"
#include "plugin/folder_walk.h"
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
        // The id becomes part of a file name, so it is checked before the path is built.
        if (data.empty() || !isSafeProductId(productId)) return {};
        std::ifstream file(pathFromUtf8(data + "/LiveLink/" + productId + ".json"),
                           std::ios::binary);
        if (!file) return {};
        std::string text;
        // One byte more than the limit is requested: 65536 bytes pass, while 65537 are refused
        // instead of being parsed cut short.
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
        if (folder.empty() || !fs::is_directory(pathFromUtf8(folder), error)) return {};
        return folder;
    } catch (...) {
        return {};
    }
}

void LiveLink::watch(const std::string& folder) {
    folder_ = folder;
    // snapshot() walks folder_, so the folder must be set first.
    files_ = snapshot();
}

void LiveLink::clear() {
    folder_.clear();
    files_.clear();
}

LiveLink::Files LiveLink::snapshot() const {
    // A folder changes little between looks: room for what the last one saw.
    Files::Builder found;
    found.reserve(files_.size(), files_.textSize());
    walkFolder(folder_, kMaxEntries, found);
    return std::move(found).build();
}

bool LiveLink::poll() {
    if (folder_.empty()) return false;
    Files now = snapshot();
    if (now == files_) return false;
    files_ = std::move(now);
    return true;
}

}  // namespace orvane::plugin
