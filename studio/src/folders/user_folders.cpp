/*
 * Turns the folder map's answers, where an empty text means undetermined, into optionals, and
 * gives the data and cache folders a private fallback inside the temporary folder. The plain
 * lookups only name a folder, while user_temp_dir also creates and checks one. Nothing is cached
 * here, so a changed environment counts at the next call.
 */
#include "studio/src/folders/user_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "plugin/linux/user_folders.h"
#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"

namespace orvane_studio::folders {
namespace {

using orvane::plugin::UserFolder;

std::optional<std::filesystem::path> mapped(UserFolder which) {
    std::string folder = orvane::plugin::userFolder(which);
    if (folder.empty()) return std::nullopt;
    return std::filesystem::path(std::move(folder));
}

Folder failed(std::string error) { return Folder{{}, std::move(error)}; }

Folder user_folder_or_temp(UserFolder which) {
    if (auto folder = mapped(which)) return Folder{std::move(*folder), {}};
    return user_temp_dir();
}

}  // namespace

std::optional<std::filesystem::path> data_dir() { return mapped(UserFolder::Data); }

std::optional<std::filesystem::path> cache_dir() { return mapped(UserFolder::Cache); }

std::optional<std::filesystem::path> music_dir() { return mapped(UserFolder::Music); }

std::optional<std::filesystem::path> home_dir() {
    // The map's rule for HOME: an absolute path, trailing slashes dropped.
    const char* home = std::getenv("HOME");
    // Also refuses an empty HOME, whose first character is the terminator.
    if (!home || home[0] != '/') return std::nullopt;
    // "/h/" becomes "/h", while "/" stays, as the loop stops at one character.
    std::string text = home;
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return std::filesystem::path(std::move(text));
}

std::filesystem::path user_temp_path() {
    return std::filesystem::path(orvane::plugin::userFolder(UserFolder::Temp)) /
           ("orvane-" + std::to_string(::geteuid()));
}

// Creates first and examines afterwards, so a folder that already exists passes the same checks as
// a new one. With mode 0755, the group and other bits are 0055, so it is narrowed to 0700.
Folder user_temp_dir() {
    std::filesystem::path path = user_temp_path();
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return failed(system_error_text(errno));
    struct stat status {};
    // lstat examines a link itself; stat would report the folder behind it and let the link pass
    // as a folder.
    if (::lstat(path.c_str(), &status) != 0) return failed(system_error_text(errno));
    // The owner is checked before the mode is touched, so a folder of another user is never
    // changed, even when running as root.
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
        return failed("the temporary folder " + display_path(path) +
                      " is not a private folder of this user");
    }
    // A folder of ours made by an older run or by hand with a wider mode.
    if ((status.st_mode & 0077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
        return failed(system_error_text(errno));
    }
    return Folder{std::move(path), {}};
}

Folder data_or_temp() { return user_folder_or_temp(UserFolder::Data); }

Folder cache_or_temp() { return user_folder_or_temp(UserFolder::Cache); }

}  // namespace orvane_studio::folders
