// What the Mac export passes between its steps: the project's files, the
// progress records and the seams a test replaces (the service calls, the
// clock, the bundle check, the folders).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "studio/src/account/client.h"
#include "studio/src/export/mac/mac_export.h"
#include "studio/src/folders/user_folders.h"
#include "studio/src/library/result.h"
#include "studio/src/packs/packs.h"

namespace orvane_studio::publish {

using library::Failure;
using ExportProgress = export_::MacProgress;
using ProgressCallback = export_::MacProgressCallback;

// A record with `name` as its stage and the three numbers 0.
inline ExportProgress stage(std::string name) { return {std::move(name), 0, 0, 0}; }

// One file of the project.
struct LocalFile {
    std::string path;            // relative to the project folder, "/" between names
    std::filesystem::path full;  // where it is on disk
    std::string sha256;          // lower-case hexadecimal
    std::uint64_t size = 0;
};

// SHA-256 text -> the shell executable on this machine with that digest.
using ShellTable = std::map<std::string, std::filesystem::path>;

// Monotonic seconds and a pause; tests advance a clock of their own.
struct Clock {
    std::function<double()> now;
    std::function<void(double seconds)> sleep;
};
Clock steady_clock();

// Checks the signature of a finished bundle folder: none, "damaged" when it
// does not verify, or the system's text when the check cannot start.
using BundleVerifier = std::function<Failure(const std::filesystem::path& bundle)>;

// What one export may write to its staging folder: the bytes rebuilt from
// the service's answer (its patches, packs and inline files together) up to
// the budget, and the project's own files once per plug-in format.
inline constexpr std::uint64_t staging_budget = std::uint64_t{1} << 30;
inline constexpr std::uint64_t project_copies = 3;

struct Setup {
    account::CallSetup call;
    std::uint64_t staging_budget = publish::staging_budget;
    Clock clock = steady_clock();
    BundleVerifier verify;  // empty: the platform's own check
    std::function<folders::Folder()> packs_dir = packs::dir;
    // The user's cache folder, none when there is none.
    std::function<std::optional<std::filesystem::path>()> cache_dir = folders::cache_dir;
    std::vector<packs::Pack> pack_table{packs::KNOWN.begin(), packs::KNOWN.end()};
    std::string abi;  // empty: the engine's own pack ABI tag
};

}  // namespace orvane_studio::publish
