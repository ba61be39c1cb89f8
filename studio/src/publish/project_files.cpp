/*
 * Walks a project folder recursively and records each exported file with its relative path, size
 * and digest. Each level collects its whole listing before looking at any entry, then descends
 * into folders as it meets them. The first failure in handling an entry ends the walk at every
 * level, and files appended before it stay in the caller's vector.
 */
#include "studio/src/publish/project_files.h"

#include <algorithm>

#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/publish/file_hash.h"

namespace orvane_studio::publish::project_files {
namespace {

namespace fs = std::filesystem;

bool has_control_character(std::string_view text) {
    // Without the cast, bytes of non-ASCII UTF-8 names would be negative where char is signed and
    // count as control characters.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool skipped(const std::string& name, const std::string& relative) {
    // The name tests hold at every depth, but "packs" is compared with the whole relative path, so
    // "sub/packs" is kept. A skipped folder is never descended into.
    return name.empty() || name.front() == '.' ||
           (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) ||
           relative == "packs";
}

}  // namespace

Failure walk(const fs::path& root, const fs::path& folder, std::vector<LocalFile>& files) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return system_error_text(error);
    std::vector<fs::path> entries;
    for (fs::directory_iterator end; it != end;) {
        entries.push_back(it->path());
        it.increment(error);
        if (error) break;  // an entry that cannot be read ends nothing but the listing
    }
    for (const fs::path& entry : entries) {
        const std::string name = display_path(entry.filename());
        std::string relative;
        // `root` stays the same through the recursion: with root "/p", the entry "/p/a/b.wav"
        // gives "a/b.wav".
        for (const fs::path& part : entry.lexically_relative(root)) {
            if (!relative.empty()) relative += '/';
            relative += display_path(part);
        }
        if (skipped(name, relative)) continue;
        // Links are not followed, so a link matches neither branch below and cannot lead the walk
        // out of the project or round in a loop.
        const fs::file_status status = fs::symlink_status(entry, error);
        if (error) return system_error_text(error);
        // Tested after the skip and only for folders and regular files, so an entry that is not
        // exported cannot stop the export by its name.
        if (has_control_character(relative) &&
            (fs::is_directory(status) || fs::is_regular_file(status)))
            return relative +
                   ": this name holds a line break or another control character, which the "
                   "build service cannot be sent; rename it to export the project";
        if (fs::is_directory(status)) {
            if (Failure failure = walk(root, entry, files)) return failure;
        } else if (fs::is_regular_file(status)) {
            const std::uintmax_t size = fs::file_size(entry, error);
            if (error) return system_error_text(error);
            auto digest = sha256_file(entry);
            if (!digest.ok()) return digest.error();
            files.push_back({relative, entry, digest.value(), static_cast<std::uint64_t>(size)});
        }
    }
    return std::nullopt;
}

}  // namespace orvane_studio::publish::project_files
