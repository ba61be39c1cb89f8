// Removing a project: its folder goes to the user's Trash, never deleted outright.
#pragma once

#include <filesystem>

#include "studio/src/library/projects/trash.h"
#include "studio/src/library/result.h"

namespace orvane_studio::library {

// None when `dir` is a project folder of the projects folder: a folder
// strictly inside it (compared component by component, with no "." or ".."
// component, and not the projects folder itself, both as written and as the
// real folders with every symbolic link resolved) that holds an entry named
// project.json. Else "not a Orvane project", or the system's invalid-argument
// text for a path holding a NUL byte.
Failure check_project_dir(const std::filesystem::path& dir);

// The same inside the projects folder `projects`.
Failure check_project_dir_in(const std::filesystem::path& projects,
                             const std::filesystem::path& dir);

// Moves the project folder `dir` to the Trash. Only a folder strictly inside
// the projects folder (compared component by component, with no "." or ".."
// component, and not the projects folder itself) that holds an entry named
// project.json is moved; anything else answers "not a Orvane project" and
// moves nothing. A Trash failure answers the Trash's text.
Failure delete_project(const std::filesystem::path& dir, Trash& trash = system_trash());

// The same inside the projects folder `projects`.
Failure delete_project_in(const std::filesystem::path& projects, const std::filesystem::path& dir,
                          Trash& trash);

}  // namespace orvane_studio::library
