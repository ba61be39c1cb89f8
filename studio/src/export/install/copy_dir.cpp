/*
 * Copies a folder tree one level at a time, calling itself for each subfolder with the same skip
 * test. The first failure comes back as text through all levels, and what was copied by then
 * stays. In the install it is the caller that removes the half-made result.
 */
#include "studio/src/export/install/copy_dir.h"

#include "engine/project/file_read.h"
#include "engine/project/utf8_text.h"
#include "plugin/payload/payload_format.h"
#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"

namespace orvane_studio::export_ {

namespace fs = std::filesystem;

std::optional<std::string> copy_dir(const fs::path& source, const fs::path& destination,
                                    const SkipTest& skip) {
    std::error_code error;
    fs::create_directories(destination, error);
    if (error) return display_path(destination) + ": " + system_error_text(error);
    fs::directory_iterator it(source, error);
    if (error) return display_path(source) + ": " + system_error_text(error);
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) return display_path(source) + ": " + system_error_text(error);
        const fs::path& entry = it->path();
        // Asked before the entry's type is read, so a skipped folder takes its whole subtree with
        // it.
        if (skip && skip(entry)) continue;
        const fs::path target = destination / entry.filename();
        // Does not follow links: a link to a folder is neither a folder nor a regular file here,
        // so it is dropped and cannot lead the copy in a circle.
        const fs::file_status status = it->symlink_status(error);
        if (error) return system_error_text(error);
        if (fs::is_directory(status)) {
            if (auto failure = copy_dir(entry, target, skip)) return failure;
        } else if (fs::is_regular_file(status)) {
            const std::uintmax_t size = it->file_size(error);
            if (error) return display_path(entry) + ": " + system_error_text(error);
            // A file of exactly the limit is still copied.
            if (size > orvane::kMaxFileBytes)
                return display_path(entry) + ": the file is larger than " +
                       orvane::byteLimitText(orvane::kMaxFileBytes);
            fs::copy_file(entry, target, fs::copy_options::overwrite_existing, error);
            if (error) return display_path(entry) + ": " + system_error_text(error);
        }
    }
    return std::nullopt;
}

// Looks at the last path component only; it works at any depth because copy_dir asks it about each
// entry.
bool project_copy_skips(const fs::path& entry) {
    const std::string name = entry.filename().native();
    // A name that cannot be read as UTF-8 is copied.
    return orvane::isValidUtf8(name) && orvane::plugin::leftOutOfProjectCopy(name);
}

}  // namespace orvane_studio::export_
