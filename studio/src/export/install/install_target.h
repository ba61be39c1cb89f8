// How and where this machine installs plug-ins: the folder of each format,
// the tools that sign a bundle and refresh the AU registry (macOS; none on
// Linux, where both do nothing), the memo of the shells' engine builds and
// the per-product locks that keep two installs, or an install and a removal,
// of one product apart. The commands share one target.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "studio/src/export/format.h"

namespace orvane_studio::export_ {

// The engine build of each shell executable, hashed again only when the
// executable's size or modification time changed.
class ShellBuilds {
public:
    std::optional<std::string> build(const std::filesystem::path& shells, Format format);

private:
    struct Seen {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time;
        std::optional<std::string> build;
    };
    std::mutex lock_;
    std::map<std::filesystem::path, Seen> seen_;
};

// One lock per product id, made at first use and kept.
class ProductLocks {
public:
    std::unique_lock<std::mutex> hold(const std::string& id);

private:
    std::mutex lock_;
    std::map<std::string, std::unique_ptr<std::mutex>> locks_;
};

struct InstallTarget {
    std::function<std::filesystem::path(Format)> install_dir = [](Format format) {
        return format.install_dir();
    };
    std::optional<std::filesystem::path> codesign;  // none: bundles are not signed
    std::optional<std::filesystem::path> killall;   // none: no AU registry to refresh
    std::shared_ptr<ShellBuilds> builds = std::make_shared<ShellBuilds>();
    std::shared_ptr<ProductLocks> locks = std::make_shared<ProductLocks>();
};

// This machine: macOS runs /usr/bin/codesign and /usr/bin/killall; Linux
// neither.
InstallTarget this_machine();

// The macOS folders under `home` ("Library/Audio/Plug-Ins/<format folder>").
std::function<std::filesystem::path(Format)> mac_install_dirs(const std::filesystem::path& home);

// Signs a bundle ad hoc: codesign --force --sign - --timestamp=none <bundle>.
// Errors: "codesign: <system text>" when it cannot be started, "codesign
// failed: <its standard error, trimmed>" when it fails. Nothing without a
// codesign tool.
std::optional<std::string> sign_bundle(const std::optional<std::filesystem::path>& codesign,
                                       const std::filesystem::path& bundle);

// Makes the AU registry rescan: killall -9 AudioComponentRegistrar, whatever
// comes of it. Nothing without a killall tool.
void refresh_au_registry(const std::optional<std::filesystem::path>& killall);

}  // namespace orvane_studio::export_
