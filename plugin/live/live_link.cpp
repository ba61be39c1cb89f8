#include "plugin/live/live_link.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "engine/project/file_read.h"
#include "engine/project/product_id.h"
#include "engine/project/project.h"
#include "plugin/live/folder_walk.h"
#include "plugin/product/folders.h"

namespace orvane::plugin {

namespace fs = std::filesystem;

namespace {

// The live-link file is a few lines; anything far larger is not one.
constexpr std::streamsize kMaxLinkFileBytes = 64 * 1024;

}  // namespace

std::string LiveLink::linkedProject(const std::string& productId) {
    try {
        const std::string data = userDataDir();
        if (data.empty() || !isSafeProductId(productId)) return {};
        std::ifstream file(pathFromUtf8(data + "/LiveLink/" + productId + ".json"),
                           std::ios::binary);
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
        if (folder.empty() || !fs::is_directory(pathFromUtf8(folder), error)) return {};
        return folder;
    } catch (...) {
        return {};
    }
}

namespace {

// A layout text that names a file below the project folder: relative, no
// hidden or parent folder on the way, with an extension.
bool looksLikeFile(const std::string& text) {
    if (text.empty() || text.size() > 1024 || text[0] == '/' || text[0] == '\\') return false;
    if (text.find(':') != std::string::npos) return false;  // a drive or a scheme
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("/\\", start);
        const std::string_view part(text.data() + start,
                                    (end == std::string::npos ? text.size() : end) - start);
        if (part.empty() || part[0] == '.') return false;
        if (end == std::string::npos) return part.find('.') != std::string_view::npos;
        start = end + 1;
    }
}

void collectFiles(const Json& value, std::vector<std::string>& names) {
    if (names.size() >= LiveLink::kMaxFirstFiles) return;
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (looksLikeFile(text) && std::find(names.begin(), names.end(), text) == names.end())
            names.push_back(text);
    } else if (value.is_structured()) {
        for (const Json& item : value) collectFiles(item, names);
    }
}

}  // namespace

std::vector<std::string> LiveLink::layoutFiles(const Json& gui) {
    std::vector<std::string> names;
    collectFiles(gui, names);
    return names;
}

void LiveLink::watch(const std::string& folder) {
    folder_ = folder;
    files_ = snapshot();
}

void LiveLink::watchFirst(std::vector<std::string> names) {
    first_ = std::move(names);
    if (!folder_.empty()) files_ = snapshot();
}

void LiveLink::clear() {
    folder_.clear();
    first_.clear();
    files_.clear();
}

LiveLink::Files LiveLink::snapshot() const {
    // A folder changes little between looks: room for what the last one saw.
    Files::Builder found;
    found.reserve(files_.size(), files_.textSize());
    // project.json and the layout's files first: a walk that runs out of
    // entries in a large folder must not miss them.
    std::size_t looked = 0;
    auto lookAt = [&](const std::string& name) {
        ++looked;
        std::error_code error;
        // Joined as the walk joins names, so that both name a file alike.
        const fs::path path = pathFromUtf8(folder_) / pathFromUtf8(name).make_preferred();
        if (!fs::is_regular_file(path, error)) return;
        const auto time = fs::last_write_time(path, error);
        if (!error) found.add(utf8FromPath(path), time);
    };
    lookAt("project.json");
    for (const std::string& name : first_) lookAt(name);
    walkFolder(folder_, kMaxEntries - std::min(looked, kMaxEntries), found);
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
