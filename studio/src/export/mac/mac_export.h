// The Mac export command: the project read and checked here, the exchange
// with the build service behind a seam, and its progress sent to the page as
// the event "mac-export".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "studio/src/library/result.h"
#include "studio/src/main/core/events.h"
#include "studio/src/main/core/table.h"

namespace orvane_studio::export_ {

// One step of a running Mac export: "uploading" (bytes sent of the bytes to
// send), "queued" (the job's place in line), the service's step or
// "building", then "assembling".
struct MacProgress {
    std::string stage;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    std::uint64_t position = 0;
};

using MacProgressCallback = std::function<void(const MacProgress&)>;

// The build service's side: the project folder, the shells folder, the zip to
// write, whether the product is an instrument and the progress callback (called
// on the export's thread); answers the zip written or an error, mostly a
// short code ("signed_out", "offline", "server", "timeout", ...).
using MacExport = std::function<library::Result<std::filesystem::path>(
    const std::filesystem::path& project_dir, const std::filesystem::path& shells,
    const std::filesystem::path& zip_path, bool instrument, const MacProgressCallback& progress)>;

// The stand-in until the online services provide the build service: "offline".
MacExport offline_mac_export();

// The progress as the page reads it: {"stage","done","total","position"}.
nlohmann::ordered_json mac_progress_json(const MacProgress& progress);

// Emits each progress as "mac-export"; a failed emit is dropped.
MacProgressCallback mac_export_progress(Events& events);

// The command's work on the blocking pool: project.json read (its read error
// unchanged), parsed (the JSON reader's text), the instrument flag decided,
// then `service`. Answers the zip's path as text.
library::Result<std::string> export_mac(const std::filesystem::path& project_dir,
                                        const std::filesystem::path& shells,
                                        const std::filesystem::path& zip_path,
                                        const MacExport& service,
                                        const MacProgressCallback& progress);

// Enters "export_mac" {dir, dest}, asynchronous, with `service` behind it.
void add_mac_export_command(CommandTable& table, MacExport service = offline_mac_export());

}  // namespace orvane_studio::export_
