// The files of a project that the build service gets.
#pragma once

#include <filesystem>
#include <vector>

#include "studio/src/publish/types.h"

namespace orvane_studio::publish::project_files {

// Appends every exported regular file below `folder`, depth first in listing
// order, with its path relative to `root`. Left out: names beginning with "."
// or ending in ".tmp", the top-level "packs", links and special files. The
// listing's system text (without the path), a file's metadata or hashing
// error, or the path and a sentence for a name holding a control character
// (it could not travel in the transfer tool's configuration).
Failure walk(const std::filesystem::path& root, const std::filesystem::path& folder,
             std::vector<LocalFile>& files);

}  // namespace orvane_studio::publish::project_files
