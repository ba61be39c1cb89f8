// The platform seam of the live link's folder walk. One back end per platform
// (linux/folder_walk_linux.cpp: open folder descriptors, each status read
// resolves one name; win/folder_walk_win.cpp); the build picks one.
#pragma once

#include <cstddef>
#include <string>

#include "plugin/live/file_times.h"

namespace orvane::plugin {

// Adds to `files` (path, last write time) the regular files of `folder`
// and of its sub-folders, depth first in the order the system lists them;
// a symbolic link to a regular file counts, with the file's time. Names that
// begin with "." are not recorded and such folders are not entered; links to
// folders are not followed; folders it may not read are passed over. Every
// entry looked at counts, hidden ones included, and the walk stops once it
// would look at entry `maxEntries` + 1. Any other error ends the walk with
// what it saw. Paths are `folder`, a separator (unless `folder` ends with
// one) and the names from there down joined by the platform's separator
// ("/" on POSIX). Never throws.
void walkFolder(const std::string& folder, std::size_t maxEntries, FileTimes::Builder& files);

}  // namespace orvane::plugin
