// File names of imported files: the name taken from the source path, its stem
// and extension, and the first free name in a folder.
#pragma once

#include <filesystem>
#include <string>

#include "studio/src/library/result.h"

namespace orvane_studio::library {

// The last component of `source`. Fails with "invalid file name" when there is
// none ("x/", "/"), when it is "." or ".." ("x/.", "x/..") or not UTF-8.
Result<std::string> source_file_name(const std::filesystem::path& source);

// A file name split at its last ".": the stem before it and the extension from
// the dot on (".png"); without a dot the whole name and "". ".hidden" has an
// empty stem.
struct SplitName {
    std::string stem;
    std::string extension;
};
SplitName split_name(const std::string& name);

// True when an entry of that name exists, of any kind (a dangling link too).
bool entry_exists(const std::filesystem::path& path);

// folder / (stem + extension) when no entry of that name exists (of any kind,
// a dangling link too), else the first free folder / (stem + "-" + n +
// extension) for n = 2, 3, 4 and so on.
std::filesystem::path free_name(const std::filesystem::path& folder, const std::string& stem,
                                const std::string& extension);

}  // namespace orvane_studio::library
