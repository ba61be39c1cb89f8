// The application updater: made by a builder from its settings, it checks the
// update endpoint for a newer version, downloads a found update's package
// into a private temporary file while reporting each piece, verifies its
// minisign signature with the configured key, installs it and restarts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "studio/src/updater/installer.h"
#include "studio/src/updater/minisign.h"
#include "studio/src/updater/transfer.h"
#include "studio/src/updater/update.h"
#include "studio/src/updater/version.h"

namespace orvane_studio::updater {

// The largest manifest and the largest package that are accepted.
inline constexpr std::size_t kManifestCap = std::size_t{1} << 20;
inline constexpr std::uint64_t kPackageCap = std::uint64_t{2} << 30;

struct Settings {
    // Update endpoints, tried in turn; "{{current_version}}", "{{target}}",
    // "{{arch}}" and "{{bundle_type}}" are filled in.
    std::vector<std::string> endpoints;
    // The base64 of the minisign public-key file that packages must be signed with.
    std::string public_key;
    // The running studio's version.
    std::string version;
    std::string target = "linux";
    std::string arch = "x86_64";
    std::string bundle_type = "zip";
    TransferLimits limits;
    // The running studio and its arguments, for the restart.
    std::filesystem::path executable;
    std::vector<std::string> arguments;
    // A LinuxInstaller of `executable` and an ExecRestarter when null.
    std::shared_ptr<Installer> installer;
    std::shared_ptr<Restarter> restarter;
};

class Updater;

class UpdaterBuilder {
public:
    explicit UpdaterBuilder(Settings settings);
    // Replaces the endpoints; throws updater::Error when one may not be requested.
    UpdaterBuilder& endpoints(std::vector<std::string> urls);
    // Throws updater::Error when the settings cannot make an updater.
    Updater build() const;

private:
    Settings settings_;
};

class Updater {
public:
    // The update the endpoint offers when it is newer than the running
    // version; none for status 204 or an offer not newer. Throws updater::Error.
    std::optional<Update> check() const;

    // Downloads, verifies and installs `update`. `on_piece` gets each piece's
    // length and the announced length; `on_finished` runs once the download
    // ends. Throws updater::Error; nothing is installed then.
    void download_and_install(const Update& update, const OnPiece& on_piece,
                              const std::function<void()>& on_finished) const;

    // Starts the installed studio in place of this one.
    void restart() const;

private:
    friend class UpdaterBuilder;
    Updater(Settings settings, Version current, minisign::PublicKey key);

    // `endpoint` with its placeholders filled in.
    std::string filled(std::string endpoint) const;

    Settings settings_;
    Version current_;
    minisign::PublicKey key_;
};

}  // namespace orvane_studio::updater
