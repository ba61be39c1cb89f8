// The Linux installer: the package is a zip of the studio's folder with a
// top-level "version" file. It is unpacked into a new folder beside the
// install folder (names must be plain relative paths, no links), its
// "version" must equal the offered version and it must hold the executable;
// then the old folder is moved aside, the new one renamed in and the old one
// removed. Any failure keeps the old install.
#pragma once

#include <cstdint>
#include <filesystem>

#include "studio/src/updater/installer.h"

namespace orvane_studio::updater {

// The most a package may unpack to, as the sizes its entries declare add up:
// a larger one is refused before anything is written.
inline constexpr std::uint64_t kUnpackBudget = std::uint64_t{2} << 30;

class LinuxInstaller final : public Installer {
public:
    // `executable` is the running studio; its folder is the install folder.
    explicit LinuxInstaller(std::filesystem::path executable,
                            std::uint64_t unpack_budget = kUnpackBudget);
    void install(const std::filesystem::path& package, const Update& update) override;

private:
    std::filesystem::path executable_;
    std::uint64_t unpack_budget_;
};

// Replaces this process with `executable` through execv; no descriptor
// beyond the standard three is passed on.
class ExecRestarter final : public Restarter {
public:
    void restart(const std::filesystem::path& executable,
                 const std::vector<std::string>& arguments) override;
};

}  // namespace orvane_studio::updater
