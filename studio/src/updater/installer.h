// The installer seam: puts a downloaded, verified package in place of the
// running install, and the restart seam that starts the installed studio.
// On Linux the package is a zip of the studio's folder; the macOS back end
// (the application bundle) is not built here.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "studio/src/updater/update.h"

namespace orvane_studio::updater {

class Installer {
public:
    virtual ~Installer() = default;
    // Installs the package at `package`, which offers `update`. Throws
    // updater::Error and leaves the install as it was on any failure.
    virtual void install(const std::filesystem::path& package, const Update& update) = 0;
};

class Restarter {
public:
    virtual ~Restarter() = default;
    // Starts `executable` with `arguments` (argv, the first included) in place
    // of this process; returns only when that fails (throws) or in tests.
    virtual void restart(const std::filesystem::path& executable,
                         const std::vector<std::string>& arguments) = 0;
};

}  // namespace orvane_studio::updater
