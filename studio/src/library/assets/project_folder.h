// The folders of a project that imports write into (assets, assets/samples,
// assets/fonts): real folders inside the project, never links to elsewhere.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "studio/src/library/result.h"

namespace orvane_studio::library {

// The source file whole: a regular file (a link is followed: the user chose
// it) of at most 1 GiB. Errors: "<source>: not a regular file" for a pipe,
// socket, device or folder, "<source>: the file is larger than 1 GiB", else
// the system's text.
Result<std::string> read_source_file(const std::filesystem::path& source);

// <dir>/<names...>, the project folder made with its missing parents and each
// level made when missing (mode 0777 before the umask). A level that is a
// symbolic link is refused with "<path> is a symbolic link: a project keeps
// its files in its own folder", so that nothing imported lands outside the
// project; one that is not a folder with "Not a directory (os error 20)";
// otherwise the system's text of a failed creation.
Result<std::filesystem::path> project_folder(const std::filesystem::path& dir,
                                             std::initializer_list<const char*> names);

}  // namespace orvane_studio::library
