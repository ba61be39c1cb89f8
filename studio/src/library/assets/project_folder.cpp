/*
 * Guards both ends of an import: what may be read as a source and where the copies may land. Links
 * are treated in opposite ways: stat follows a link given as the source, while lstat finds a link
 * among the project's own folders so that it can be refused.
 */
#include "studio/src/library/assets/project_folder.h"

#include <sys/stat.h>

#include <cerrno>

#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/library/projects/project_files.h"

namespace orvane_studio::library {

Result<std::string> read_source_file(const std::filesystem::path& source) {
    using Answer = Result<std::string>;
    // Looked at before it is opened: opening a device can have effects.
    struct stat status {};
    if (::stat(source.c_str(), &status) != 0) return Answer::failed(system_error_text(errno));
    if (!S_ISREG(status.st_mode))
        return Answer::failed(display_path(source) + ": not a regular file");
    Result<std::string> bytes = read_bytes(source);
    // Matches the size error of read_bytes by its opening words and puts the source in front; the
    // system's texts pass through unchanged.
    if (!bytes.ok() && bytes.error().rfind("the file ", 0) == 0)
        return Answer::failed(display_path(source) + ": " + bytes.error());
    // Reached when the entry was a regular file for stat above but something else by the time
    // read_bytes opened it.
    if (!bytes.ok() && bytes.error() == "not a regular file")
        return Answer::failed(display_path(source) + ": not a regular file");
    return bytes;
}

Result<std::filesystem::path> project_folder(const std::filesystem::path& dir,
                                             std::initializer_list<const char*> names) {
    using Answer = Result<std::filesystem::path>;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) return Answer::failed(system_error_text(error));
    // Only the levels in `names` are checked for links; `dir` itself is taken as given.
    std::filesystem::path folder = dir;
    for (const char* name : names) {
        folder /= name;
        struct stat status {};
        if (::lstat(folder.c_str(), &status) != 0) {
            if (errno != ENOENT) return Answer::failed(system_error_text(errno));
            // EEXIST is no failure: another process may have made the entry since the lstat above.
            // The second lstat fills `status` again, so the checks below judge what is really
            // there.
            if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
                return Answer::failed(system_error_text(errno));
            if (::lstat(folder.c_str(), &status) != 0)
                return Answer::failed(system_error_text(errno));
        }
        if (S_ISLNK(status.st_mode))
            return Answer::failed(
                display_path(folder) +
                " is a symbolic link: a project keeps its files in its own folder");
        if (!S_ISDIR(status.st_mode)) return Answer::failed(system_error_text(ENOTDIR));
    }
    return folder;
}

}  // namespace orvane_studio::library
