// The user's folders as the studio uses them. The data, cache, music and home
// folders come from the shell's folder map (plugin/linux/user_folders.h), read
// from the environment at each call, so that the studio and the plug-ins always
// find each other's files. Tests force each "cannot be determined" case by
// unsetting HOME and the XDG variables.
//
// Where the studio falls back to "the system's temporary folder" it uses a
// folder of the user's own inside it, "orvane-<uid>", made with mode 0700: a
// shared folder such as /tmp lets any local user place a file or a link at a
// name the studio is about to write.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvane_studio::folders {

// The user's data folder: $XDG_DATA_HOME, else ~/.local/share.
std::optional<std::filesystem::path> data_dir();

// The user's cache folder: $XDG_CACHE_HOME, else ~/.cache.
std::optional<std::filesystem::path> cache_dir();

// The user's music folder: XDG_MUSIC_DIR of user-dirs.dirs, else ~/Music.
std::optional<std::filesystem::path> music_dir();

// The user's home folder: $HOME when it is an absolute path.
std::optional<std::filesystem::path> home_dir();

// "orvane-<uid>" inside $TMPDIR (an absolute path), else inside /tmp. Never
// fails and creates nothing.
std::filesystem::path user_temp_path();

// A folder, or the error text that tells why there is none.
struct Folder {
    std::filesystem::path path;
    std::string error;  // empty on success

    bool ok() const { return error.empty(); }
};

// The per-user temporary folder, made with mode 0700 when missing (its parent
// must exist). It must be a folder, not a link, owned by this user; one of
// ours that others may enter is narrowed to 0700. Errors: the system's text
// when it cannot be made, examined or narrowed; "the temporary folder " + path
// + " is not a private folder of this user" when it is a link, not a folder,
// or another user's.
Folder user_temp_dir();

// The data or cache folder, or the per-user temporary folder (made and
// checked as by user_temp_dir) when that folder cannot be determined.
Folder data_or_temp();
Folder cache_or_temp();

}  // namespace orvane_studio::folders
