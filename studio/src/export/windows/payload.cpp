/*
 * Turns a project folder into payload bytes and puts them at the end of a library file.
 * append_payload drives the rest: it cuts off the payload the library has, takes the project's
 * files from payload_entries, which lists them with walk and reads each one whole, then encodes
 * and writes. The library on disk stays as it was until the whole project has been read.
 */
#include "studio/src/export/windows/payload.h"

#include <stdexcept>

#include "engine/project/file_read.h"
#include "studio/src/export/file_bytes.h"
#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"

namespace orvane_studio::export_ {

namespace fs = std::filesystem;
using orvane::plugin::PayloadEntry;
using orvane::plugin::PayloadFile;

library::Result<std::vector<PayloadFile>> walk(const fs::path& folder) {
    std::error_code error;
    fs::path failed_at;
    std::vector<PayloadFile> files = orvane::plugin::payloadFiles(
        folder, orvane::plugin::leftOutOfProjectCopy, error, failed_at);
    if (error)
        return library::Result<std::vector<PayloadFile>>::failed(display_path(failed_at) + ": " +
                                                                 system_error_text(error));
    return files;
}

library::Result<std::vector<PayloadEntry>> payload_entries(const fs::path& root) {
    using Entries = library::Result<std::vector<PayloadEntry>>;
    auto files = walk(root);
    if (!files.ok()) return Entries::failed(files.error());
    std::vector<PayloadEntry> entries;
    entries.reserve(files.value().size());
    for (PayloadFile& file : files.value()) {
        // What the plug-in would refuse to read is not packed either.
        try {
            const std::vector<unsigned char> data =
                orvane::readRegularFile(file.path.string(), orvane::kMaxFileBytes);
            entries.push_back({std::move(file.name), std::string(data.begin(), data.end())});
        } catch (const std::runtime_error& e) {
            // One file that cannot be read fails the whole list, so no payload is written with a
            // file silently missing.
            return Entries::failed(e.what());
        }
    }
    return entries;
}

library::Failure append_payload(const fs::path& library, const fs::path& root) {
    FileBytes file = read_file_bytes(library);
    if (!file.ok()) return file.error;
    std::error_code error;
    const fs::perms mode = fs::status(library, error).permissions();
    if (error) return system_error_text(error);
    // The kept part is copied before the read buffer is freed, so the library is not held twice
    // while the project's files are loaded.
    std::string bytes(orvane::plugin::withoutPayload(file.bytes));
    file.bytes.clear();
    file.bytes.shrink_to_fit();

    auto entries = payload_entries(root);
    if (!entries.ok()) return entries.error();
    bytes += orvane::plugin::encodePayload(entries.value());
    entries.value().clear();
    // The mask drops everything but the permission bits, so the mode build_clap set just before
    // survives the rewrite.
    return write_file_bytes(library, bytes, static_cast<unsigned>(mode & fs::perms::mask));
}

}  // namespace orvane_studio::export_
