#include "studio/src/library/projects/delete_project.h"

#include <vector>

#include "studio/src/folders/path_text.h"
#include "studio/src/library/assets/file_names.h"
#include "studio/src/library/projects/projects_dir.h"

namespace orvane_studio::library {
namespace {

const char kNotAProject[] = "not a Orvane project";

// The path's components; the empty one that a trailing separator leaves is
// dropped.
std::vector<std::filesystem::path> components(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> parts;
    for (const std::filesystem::path& part : path)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// True when `dir` names a folder below `projects` without stepping through
// "." or "..": a project.json lying in the projects folder itself must never
// send the whole folder, every project with it, to the Trash.
bool strictly_inside(const std::filesystem::path& projects, const std::filesystem::path& dir) {
    const std::vector<std::filesystem::path> base = components(projects);
    const std::vector<std::filesystem::path> parts = components(dir);
    if (parts.size() <= base.size()) return false;
    for (size_t i = 0; i < base.size(); ++i)
        if (parts[i] != base[i]) return false;
    for (size_t i = base.size(); i < parts.size(); ++i)
        if (parts[i] == "." || parts[i] == "..") return false;
    return true;
}

// The same for the real folders both paths name, with every link resolved:
// a link inside the projects folder to a folder elsewhere names that folder.
bool really_inside(const std::filesystem::path& projects, const std::filesystem::path& dir) {
    std::error_code error;
    const std::filesystem::path real_projects = std::filesystem::canonical(projects, error);
    if (error) return false;
    const std::filesystem::path real_dir = std::filesystem::canonical(dir, error);
    if (error) return false;
    return strictly_inside(real_projects, real_dir);
}

}  // namespace

Failure check_project_dir_in(const std::filesystem::path& projects,
                             const std::filesystem::path& dir) {
    if (auto nul = nul_path_error(dir)) return nul;
    if (!strictly_inside(projects, dir) || !really_inside(projects, dir)) return kNotAProject;
    if (!entry_exists(dir / "project.json")) return kNotAProject;
    return std::nullopt;
}

Failure check_project_dir(const std::filesystem::path& dir) {
    return check_project_dir_in(projects_dir(), dir);
}

Failure delete_project_in(const std::filesystem::path& projects, const std::filesystem::path& dir,
                          Trash& trash) {
    if (Failure refused = check_project_dir_in(projects, dir)) return refused;
    return trash.move_to_trash(dir);
}

Failure delete_project(const std::filesystem::path& dir, Trash& trash) {
    return delete_project_in(projects_dir(), dir, trash);
}

}  // namespace orvane_studio::library
