// The plug-in's folders. One implementation file per platform
// (linux/folders_linux.cpp, win/, mac/); the build picks one.
#pragma once

#include <string>

namespace orvane::plugin {

// The folder that holds the shell's own copy of the project (project.json and
// assets/). Never fails; a folder without a project makes the load report it.
std::string bundledProjectDir();

// The file path of the shell's own library file; "" when the loader cannot tell.
std::string modulePath();

// The plug-in's per-user data folder, parent of "Logs", "LiveLink" and
// "Packs"; "" when the platform knows no user folder (nothing is then written).
std::string userDataDir();

}  // namespace orvane::plugin
