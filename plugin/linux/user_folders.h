// The Linux map of the user folders that the plug-in shell and the studio share,
// so that each finds the other's files (live-link files, the studio socket,
// presets, packs). No dependency beyond the standard library.
#pragma once

#include <string>

namespace orvane::plugin {

enum class UserFolder {
    Data,   // $XDG_DATA_HOME, else ~/.local/share
    Cache,  // $XDG_CACHE_HOME, else ~/.cache
    Logs,   // $XDG_STATE_HOME, else ~/.local/state
    Music,  // XDG_MUSIC_DIR of user-dirs.dirs, else ~/Music
    Temp,   // $TMPDIR, else /tmp
};

// The folder of that role, read from the environment at each call. Values that
// are not absolute paths are ignored (the XDG rule). "" when the folder would
// lie under the home folder and $HOME is not an absolute path: callers then
// leave the feature off instead of falling back to a shared folder.
std::string userFolder(UserFolder which);

}  // namespace orvane::plugin
