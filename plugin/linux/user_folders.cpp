/*
 * Resolves a folder role to a path from environment variables, with fixed places under the home
 * folder as fallback. Temp needs no home folder, and an absolute XDG variable wins before HOME is
 * looked at. Music has no such variable here and is read from the user-dirs file instead.
 */
#include "plugin/linux/user_folders.h"

#include <cstdlib>
#include <fstream>

namespace orvane::plugin {
namespace {

// The variable's value when it is an absolute path, else "".
std::string absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return {};
    return value;
}

// XDG_MUSIC_DIR from the user-dirs file: "$HOME/Music" or "/abs/path" in
// double quotes; "" when absent, relative, or naming the home folder itself
// (which the XDG rules read as "not set").
std::string musicFromUserDirs(const std::string& home) {
    std::string config = absoluteEnv("XDG_CONFIG_HOME");
    if (config.empty()) config = home + "/.config";
    // A file that cannot be opened makes the first getline fail, which ends in "" and so in the
    // caller's default.
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_MUSIC_DIR=";
    while (std::getline(file, line)) {
        size_t start = line.find_first_not_of(" \t");
        // The key must be the first text on the line, so a line commented out with # does not
        // match.
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        // The first matching line decides: a malformed value ends the search instead of trying
        // later lines.
        if (value.size() < 2 || value.front() != '"') return {};
        size_t close = value.find('"', 1);
        if (close == std::string::npos) return {};
        value = value.substr(1, close - 1);
        // With home /home/u, "$HOME/Music" becomes /home/u/Music; 5 is the length of $HOME.
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        // Both sides have lost their trailing slashes by now, home in userFolder, so "$HOME/" also
        // counts as the home folder.
        if (value.empty() || value[0] != '/' || value == home) return {};
        return value;
    }
    return {};
}

}  // namespace

std::string userFolder(UserFolder which) {
    if (which == UserFolder::Temp) {
        std::string tmp = absoluteEnv("TMPDIR");
        return tmp.empty() ? "/tmp" : tmp;
    }
    // Null for Music, which goes straight on to the home folder.
    const char* variable = which == UserFolder::Data    ? "XDG_DATA_HOME"
                           : which == UserFolder::Cache ? "XDG_CACHE_HOME"
                           : which == UserFolder::Logs  ? "XDG_STATE_HOME"
                                                        : nullptr;
    if (variable) {
        std::string value = absoluteEnv(variable);
        if (!value.empty()) return value;
    }
    std::string home = absoluteEnv("HOME");
    if (home.empty()) return {};
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    switch (which) {
        case UserFolder::Data:
            return home + "/.local/share";
        case UserFolder::Cache:
            return home + "/.cache";
        case UserFolder::Logs:
            return home + "/.local/state";
        case UserFolder::Music: {
            std::string music = musicFromUserDirs(home);
            return music.empty() ? home + "/Music" : music;
        }
        // Already answered at the top; listed so that the switch names every role.
        case UserFolder::Temp:
            break;
    }
    return {};
}

}  // namespace orvane::plugin
