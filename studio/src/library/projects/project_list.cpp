/*
 * Builds the project browser's list by trying to read a project.json in each entry of a folder;
 * what cannot be read or parsed is passed over without an error. Name and description come from
 * the parsed file, the time from the file system, and the list is sorted once at the end.
 */
#include "studio/src/library/projects/project_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "studio/src/folders/path_text.h"
#include "studio/src/library/projects/project_files.h"
#include "studio/src/library/projects/projects_dir.h"
#include "studio/src/records/record_json.h"

namespace orvane_studio::library {
namespace {

std::uint64_t modified_seconds(const std::filesystem::path& file) {
    struct stat status {};
    // A negative time would turn into a huge number in the unsigned result and sort to the front,
    // so it becomes 0.
    if (::stat(file.c_str(), &status) != 0 || status.st_mtim.tv_sec < 0) return 0;
    return static_cast<std::uint64_t>(status.st_mtim.tv_sec);
}

}  // namespace

std::string ProjectEntry::to_json() const {
    RecordJson record = RecordJson::object();
    record["dir"] = dir;
    record["name"] = name;
    record["description"] = description;
    record["modified"] = modified;
    return write_record(record);
}

std::vector<ProjectEntry> list_projects_in(const std::filesystem::path& folder) {
    std::vector<ProjectEntry> entries;
    std::error_code error;
    std::filesystem::directory_iterator listing(folder, error);
    // `error` is tested first, for the constructor and for each increment; a listing that fails
    // midway keeps the entries gathered so far.
    for (; !error && listing != std::filesystem::directory_iterator(); listing.increment(error)) {
        const std::filesystem::path dir = listing->path();
        const std::filesystem::path file = dir / "project.json";
        // Needs no check that the entry is a folder: below a plain file the open fails and the
        // entry is skipped.
        Result<Json> project = read_json(file);
        if (!project.ok()) continue;
        entries.push_back({display_path(dir), product_string(project.value(), "name", "Untitled"),
                           product_string(project.value(), "description", ""),
                           modified_seconds(file)});
    }
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const ProjectEntry& a, const ProjectEntry& b) { return a.modified > b.modified; });
    return entries;
}

std::vector<ProjectEntry> list_projects() { return list_projects_in(projects_dir()); }

}  // namespace orvane_studio::library
