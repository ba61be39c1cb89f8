// What is installed of a project's product: its plug-ins in every format,
// found by the identifier in their Info.plist (nothing else records
// installs), whether the live link names this project, what the first one
// was installed as, and whether any was made from another shell than the
// studio's own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "studio/src/export/format.h"
#include "studio/src/export/install/install_target.h"
#include "studio/src/export/product.h"

namespace orvane_studio::export_ {

struct InstallStatus {
    std::vector<std::pair<Format, std::filesystem::path>> installed;  // au, vst3, clap
    bool live_link = false;
    std::optional<std::string> installed_name;
    std::optional<std::string> installed_vendor;
    std::optional<std::string> installed_version;
    bool engine_outdated = false;

    // Compact JSON, keys "installed", "liveLink", "installedName",
    // "installedVendor", "installedVersion", "engineOutdated" in this order.
    std::string to_json() const;
};

struct StatusResult {
    InstallStatus status;
    std::string error;  // empty on success

    bool ok() const { return error.empty(); }
};

// The product's plug-ins in `format`, in listing order: entries of the
// format's folder with its extension, a name not beginning with ".", and the
// CFBundleIdentifier "<id>.<extension>". Never fails.
std::vector<std::filesystem::path> installed(const Product& product, Format format,
                                             const InstallTarget& target);

// The status of the project's product; only reading the product can fail.
StatusResult status(const std::filesystem::path& project_dir, const std::filesystem::path& shells,
                    const InstallTarget& target);

// Whether two paths name the same folder, component by component: repeated
// separators, a trailing one and "." components other than a leading one
// make no difference.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace orvane_studio::export_
