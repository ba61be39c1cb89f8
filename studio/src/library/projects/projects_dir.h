// Where the user's projects live: the folder "Orvane/Projects" in the user's
// music folder.
#pragma once

#include <filesystem>

namespace orvane_studio::library {

// <music>/Orvane/Projects. Without a music folder the home folder takes its
// place, and without a home folder the working directory ("."). Never fails
// and creates nothing: project creation makes the folder when it first adds a
// project.
std::filesystem::path projects_dir();

}  // namespace orvane_studio::library
