// Copying a folder tree: what the install puts into a bundle (the shell, the
// project in its Resources) and what the Windows export stages.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orvane_studio::export_ {

// Answers whether an entry, given by its full source path, is left out.
using SkipTest = std::function<bool(const std::filesystem::path&)>;

// Copies `source` into `destination` (made with its parents), in listing
// order: folders recursively, regular files of at most 1 GiB with their
// content and permission bits over an existing target; links and special
// files are left out, and so is every entry `skip` names (a folder is then not
// entered). Errors: "<destination>: <text>" or "<source>: <text>" when a folder
// cannot be made or listed, "<file>: <text>" when a file cannot be copied or
// is larger than 1 GiB, the text alone when an entry's type cannot be read.
std::optional<std::string> copy_dir(const std::filesystem::path& source,
                                    const std::filesystem::path& destination, const SkipTest& skip);

// The skip test of a project copy: names that begin with "." or end with
// ".tmp", at any depth; a name that is not UTF-8 is copied.
bool project_copy_skips(const std::filesystem::path& entry);

}  // namespace orvane_studio::export_
