// The Mac export through the build service: the project's files identified by
// their SHA-256, what the service lacks uploaded, a build job created and
// polled every 2 s for up to an hour, then the package assembled from the
// job's result.
#pragma once

#include <filesystem>

#include "studio/src/publish/types.h"

namespace orvane_studio::publish {

// Blocks for the whole export and calls `progress` on its own thread. The zip
// written, or an error: "signed_out", "offline", "server", "missing",
// "timeout", "build_failed", the service's own codes, local failures as text,
// or what assembly answers.
library::Result<std::filesystem::path> export_mac(const std::filesystem::path& project_dir,
                                                  const std::filesystem::path& shells,
                                                  const std::filesystem::path& dest,
                                                  bool instrument, const ProgressCallback& progress,
                                                  const Setup& setup = {});

// export_mac with `setup`, as the "export_mac" command runs it.
export_::MacExport mac_export_service(Setup setup = {});

}  // namespace orvane_studio::publish
