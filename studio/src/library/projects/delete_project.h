// Removing a project: its folder goes to the user's Trash, never deleted outright.
#pragma once

#include <filesystem>

#include "studio/src/library/projects/trash.h"
#include "studio/src/library/result.h"

namespace orvane_studio::library {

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
