// The project payload of a single-file plug-in, built from a folder on disk:
// the files below it in payload order, read whole, and appended in place of
// any payload the library already carries.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plugin/payload/payload_format.h"
#include "studio/src/library/result.h"

namespace orvane_studio::export_ {

// The files below `folder` in payload order, without names that begin with
// "." or end with ".tmp" (with everything inside); folders and links to
// folders are entered. Error: the folder as displayed, ": " and the system's
// text for a folder that cannot be listed.
library::Result<std::vector<orvane::plugin::PayloadFile>> walk(const std::filesystem::path& folder);

// The entries of those files with their bytes. Errors: those of walk; the
// file as displayed, ": " and the system's text for a file that cannot be read.
library::Result<std::vector<orvane::plugin::PayloadEntry>> payload_entries(
    const std::filesystem::path& root);

// Rewrites `library` as its bytes without a payload of their own, then the
// payload of `root`, keeping the file's permission bits. Running it twice
// gives the same bytes. Errors: the system's text for the library, and those
// of payload_entries.
library::Failure append_payload(const std::filesystem::path& library,
                                const std::filesystem::path& root);

}  // namespace orvane_studio::export_
