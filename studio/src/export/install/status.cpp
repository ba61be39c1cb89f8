/*
 * Works out what is installed of a project's product by looking at the disk on each call. status()
 * reads the product, scans the install folder of each format through installed(), compares the
 * engine build noted in a plug-in's plist with that of the shells it was given, and reads the
 * live-link file last. The list it gathers also decides the reported name, vendor and version,
 * which come from its first entry. Only a failed product read ends the work early with an error.
 */
#include "studio/src/export/install/status.h"

#include <nlohmann/json.hpp>

#include "studio/src/export/file_bytes.h"
#include "studio/src/export/install/plist.h"
#include "studio/src/export/live_link.h"
#include "studio/src/folders/path_text.h"
#include "studio/src/records/record_json.h"

namespace orvane_studio::export_ {
namespace {

namespace fs = std::filesystem;

// The components of a path text: "/" first for an absolute path, no empty
// ones, no "." but a leading one.
std::vector<std::string_view> components(std::string_view text) {
    // The parts are views into `text`, so they are valid only as long as the caller's string
    // lives.
    std::vector<std::string_view> parts;
    if (!text.empty() && text.front() == '/') parts.push_back("/");
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t slash = text.find('/', at);
        const std::size_t end = slash == std::string_view::npos ? text.size() : slash;
        const std::string_view part = text.substr(at, end - at);
        // "./p" gives ".", "p", while "/p/./Bass/" gives "/", "p", "Bass": a "." counts only at
        // offset 0 with nothing before it.
        if (!part.empty() && (part != "." || (parts.empty() && at == 0))) parts.push_back(part);
        // Without another slash `end` is the text's size, so `at` passes it and the loop stops.
        at = end + 1;
    }
    return parts;
}

// A link file that is unreadable, malformed or without a string "project" counts as no link rather
// than as an error.
bool links_to(const std::string& id, const fs::path& project_dir) {
    FileBytes file = read_file_bytes(live_link_file(id));
    if (!file.ok()) return false;
    // The last argument turns exceptions off; bad JSON comes back as a discarded value, tested
    // below.
    const nlohmann::json link = nlohmann::json::parse(file.bytes, nullptr, false);
    if (link.is_discarded() || !link.is_object()) return false;
    const auto project = link.find("project");
    if (project == link.end() || !project->is_string()) return false;
    return same_folder(project->get<std::string>(), project_dir);
}

}  // namespace

std::string InstallStatus::to_json() const {
    RecordJson list = RecordJson::array();
    for (const auto& [format, path] : installed)
        list.push_back(RecordJson::array({std::string(format.name()), display_path(path)}));
    RecordJson record;
    record["installed"] = std::move(list);
    record["liveLink"] = live_link;
    record["installedName"] = optional_text_json(installed_name);
    record["installedVendor"] = optional_text_json(installed_vendor);
    record["installedVersion"] = optional_text_json(installed_version);
    record["engineOutdated"] = engine_outdated;
    return write_record(record);
}

// Compares text alone: ".." is not resolved and the disk is not asked, so a symlink and its target
// differ.
bool same_folder(const fs::path& a, const fs::path& b) {
    return components(a.native()) == components(b.native());
}

std::vector<fs::path> installed(const Product& product, Format format,
                                const InstallTarget& target) {
    const std::string wanted = product.id + "." + std::string(format.extension());
    const std::string extension = "." + std::string(format.extension());
    std::vector<fs::path> found;
    std::error_code error;
    // A folder that cannot be opened sets `error`, so the loop is skipped and the list stays
    // empty; an error while advancing keeps what was found so far.
    fs::directory_iterator it(target.install_dir(format), error);
    for (fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::path& entry = it->path();
        const std::string name = entry.filename().native();
        // The name is checked first, so plists are read only for entries with the right extension.
        if (name.empty() || name.front() == '.' || entry.extension().native() != extension)
            continue;
        if (plist_string(entry, "CFBundleIdentifier") == wanted) found.push_back(entry);
    }
    return found;
}

StatusResult status(const fs::path& project_dir, const fs::path& shells,
                    const InstallTarget& target) {
    ProductRead read = Product::read(project_dir);
    if (!read.ok()) return {{}, std::move(read.error)};
    const Product& product = read.product;
    InstallStatus status;
    for (Format format : kFormats)
        for (fs::path& path : installed(product, format, target))
            status.installed.emplace_back(format, std::move(path));
    for (const auto& [format, path] : status.installed) {
        const std::optional<std::string> build = target.builds->build(shells, format);
        // Without a build to compare with, an installed plug-in cannot be judged and is passed
        // over.
        if (!build) continue;
        // A plug-in without the key also differs from a present build, so it counts as outdated.
        if (plist_string(path, "OrvaneEngine") != build) {
            status.engine_outdated = true;
            break;
        }
    }
    // Independent of the scan: the link can be on with nothing installed.
    status.live_link = links_to(product.id, project_dir);
    if (!status.installed.empty()) {
        const fs::path& first = status.installed.front().second;
        status.installed_name = plist_string(first, "CFBundleName");
        status.installed_vendor = plist_string(first, "NSHumanReadableCopyright");
        status.installed_version = plist_string(first, "CFBundleShortVersionString");
    }
    return {std::move(status), {}};
}

}  // namespace orvane_studio::export_
