// The live link's folder walk on Windows, through the standard library's
// directory iterator.
#include <filesystem>
#include <system_error>

#include "engine/project/file_read.h"
#include "plugin/live/folder_walk.h"

namespace orvane::plugin {

namespace fs = std::filesystem;

// Adds the regular files below the folder with their write times, skipping names that begin with a
// dot. Errors are not reported: the builder keeps whatever was added before the walk stopped.
void walkFolder(const std::string& folder, std::size_t maxEntries, FileTimes::Builder& files) {
    if (folder.empty()) return;
    try {
        std::error_code error;
        fs::recursive_directory_iterator it(pathFromUtf8(folder),
                                            fs::directory_options::skip_permission_denied, error);
        std::size_t entries = 0;
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            // Counts directories and skipped entries too, so the limit bounds the work done and
            // not just the files added.
            if (++entries > maxEntries) break;
            const fs::directory_entry& entry = *it;
            const fs::path leaf = entry.path().filename();
            const auto& name = leaf.native();
            if (!name.empty() && name[0] == '.') {
                std::error_code kind;
                // Keeps the walk out of dot-named directories; directory symlinks are not followed
                // by default, so they need no such call.
                if (entry.is_directory(kind) && !entry.is_symlink(kind))
                    it.disable_recursion_pending();
                continue;
            }
            std::error_code kind;
            if (!entry.is_regular_file(kind)) continue;
            const auto time = entry.last_write_time(kind);
            // A file can vanish between the two queries; without a valid time it is left out.
            if (kind) continue;
            files.add(utf8FromPath(entry.path()), time);
        }
    } catch (...) {
        // A walk that fails part-way keeps what it saw.
    }
}

}  // namespace orvane::plugin
