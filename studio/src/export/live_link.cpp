/*
 * Maps a product id to its live-link file and switches that file on or off. set_live_link() checks
 * the id before building a path from it, then either unlinks the file or creates its folder and
 * has the text of live_link_text() put in place by a rename.
 */
#include "studio/src/export/live_link.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/project/product_id.h"
#include "studio/src/export/file_bytes.h"
#include "studio/src/export/product.h"
#include "studio/src/folders/path_text.h"
#include "studio/src/folders/replace_file.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/folders/user_folders.h"

namespace orvane_studio::export_ {
namespace {

namespace fs = std::filesystem;

// Writes `text` to a new file beside `path` and renames it over `path`.
std::optional<std::string> replace_live_link(const fs::path& path, const std::string& text) {
    // Lies in the same folder because a rename cannot cross file systems. The process id keeps two
    // running studios apart: process 42 writes ".com.example.synth.json.42.tmp".
    const fs::path temporary = path.parent_path() / ("." + path.filename().string() + "." +
                                                     std::to_string(::getpid()) + ".tmp");
    return replace_file(path, temporary, text, 0644);
}

}  // namespace

fs::path live_link_file(const std::string& id) {
    const fs::path folder = fs::path("Orvane") / "LiveLink";
    const fs::path name = id + ".json";
    if (auto data = folders::data_dir()) return *data / folder / name;
    return folder / name;
}

std::string live_link_text(const fs::path& project_dir) {
    nlohmann::json content = nlohmann::json::object();
    // dump() throws on invalid UTF-8, so the path has to pass through display_path() first.
    content["project"] = display_path(project_dir);
    return content.dump(2);
}

std::optional<std::string> set_live_link(const std::string& id,
                                         const std::optional<fs::path>& project_dir) {
    // For an unsafe id such as "../x", switching on fails, while switching off succeeds without
    // touching the disk.
    if (!orvane::isSafeProductId(id))
        return project_dir ? std::optional<std::string>(kBadId) : std::nullopt;
    const fs::path file = live_link_file(id);
    if (!project_dir) {
        ::unlink(file.c_str());
        return std::nullopt;
    }
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) return system_error_text(error);
    return replace_live_link(file, live_link_text(*project_dir));
}

}  // namespace orvane_studio::export_
