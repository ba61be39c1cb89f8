// The live-link file: while it names a project folder, the installed plug-ins
// of the product play that folder and reload it on every change. One file per
// product id, "<id>.json" in the folder "Orvane/LiveLink" of the user's data
// folder, where the plug-ins look.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvane_studio::export_ {

// The live-link file of `id`: relative to the current folder when the user's
// data folder cannot be determined. Never fails.
std::filesystem::path live_link_file(const std::string& id);

// With a folder, writes the live-link file {"project": folder} in pretty
// form (invalid UTF-8 in the path becomes U+FFFD) through a temporary file
// and a rename, so that a plug-in never reads it half written; returns the
// system's error text on failure. Without one, removes the file and always
// succeeds. An id that could name a file elsewhere writes nothing.
std::optional<std::string> set_live_link(const std::string& id,
                                         const std::optional<std::filesystem::path>& project_dir);

// The file's exact bytes for a project folder.
std::string live_link_text(const std::filesystem::path& project_dir);

}  // namespace orvane_studio::export_
