/*
 * Packs a folder tree into a new zip archive. zip_dir clears the target path, opens the archive
 * and hands the top folder to add_folder, which adds an entry for it and recurses through its
 * children. Failures travel back as text, with std::nullopt for success. File contents are read
 * only when zip_close writes the archive, so the sources must stay in place until then.
 */
#include "studio/src/export/windows/zip.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/project/utf8_text.h"
#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"

namespace orvane_studio::export_ {
namespace {

namespace fs = std::filesystem;

constexpr zip_flags_t kNameFlags = ZIP_FL_ENC_UTF_8;
constexpr zip_uint32_t kDeflateLevel = 1;

// Drops the archive without writing it when zip_dir returns early, so half-collected entries are
// not written out.
struct Archive {
    zip_t* zip = nullptr;
    ~Archive() {
        if (zip) zip_discard(zip);
    }
};

std::string archive_text(zip_t* zip) { return zip_strerror(zip); }

// The entry's Unix mode with its type, as unzip tools read it back from the
// upper half of the external attributes.
zip_uint32_t unix_attributes(mode_t mode) { return static_cast<zip_uint32_t>(mode) << 16; }

library::Failure set_mode(zip_t* zip, zip_int64_t index, const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "zip: " + system_error_text(errno);
    // A regular file with permissions 0644 has st_mode 0100644, or 0x81A4, which is stored as
    // 0x81A40000.
    if (zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         unix_attributes(info.st_mode)) != 0)
        return "zip: " + archive_text(zip);
    return std::nullopt;
}

// `name` must end in "/", since children are named by appending to it: "Pack/" gives "Pack/a.txt"
// and "Pack/sub/".
library::Failure add_folder(zip_t* zip, const fs::path& folder, const std::string& name) {
    const zip_int64_t index = zip_dir_add(zip, name.c_str(), kNameFlags);
    if (index < 0) return "zip: " + archive_text(zip);
    if (auto failure = set_mode(zip, index, folder)) return failure;

    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    if (error) return "zip: " + display_path(folder) + ": " + system_error_text(error);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.path().filename() < b.path().filename();
    });
    for (const fs::directory_entry& entry : entries) {
        const std::string child = name + orvane::lossyUtf8(entry.path().filename().native());
        // Links are not followed, so a link to a folder matches neither type below and cannot lead
        // the recursion out of the tree or round in a loop.
        const fs::file_status status = entry.symlink_status(error);
        if (error) return "zip: " + display_path(entry.path()) + ": " + system_error_text(error);
        if (fs::is_directory(status)) {
            if (auto failure = add_folder(zip, entry.path(), child + "/")) return failure;
        } else if (fs::is_regular_file(status)) {
            zip_source_t* source = zip_source_file(zip, entry.path().c_str(), 0, -1);
            if (!source) return "zip: " + archive_text(zip);
            const zip_int64_t file = zip_file_add(zip, child.c_str(), source, kNameFlags);
            if (file < 0) {
                // A successful zip_file_add takes over the source; after a failure it is still
                // ours to free.
                zip_source_free(source);
                return "zip: " + archive_text(zip);
            }
            // The fastest deflate: the libraries, most of a package, shrink
            // almost as well and several times faster than at the default.
            if (zip_set_file_compression(zip, static_cast<zip_uint64_t>(file), ZIP_CM_DEFLATE,
                                         kDeflateLevel) != 0)
                return "zip: " + archive_text(zip);
            if (auto failure = set_mode(zip, file, entry.path())) return failure;
        }
    }
    return std::nullopt;
}

}  // namespace

library::Failure zip_dir(const fs::path& folder, const fs::path& zip_path) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(zip_path, error)))
        fs::remove(zip_path, error);  // an older file; a folder there is never removed
    int code = 0;
    Archive archive;
    // ZIP_EXCL makes the open fail if something is still at the path, which also catches a failed
    // removal above, whose error is not checked.
    archive.zip = zip_open(zip_path.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive.zip) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, code);
        std::string text = zip_error_strerror(&reason);
        zip_error_fini(&reason);
        return "zip: " + text;
    }
    // With a trailing slash, "out/Pack/" has no filename, so its parent "out/Pack" supplies the
    // top name "Pack".
    const fs::path top = folder.has_filename() ? folder : folder.parent_path();
    const std::string name = orvane::lossyUtf8(top.filename().native()) + "/";
    if (auto failure = add_folder(archive.zip, top, name)) return failure;
    if (zip_close(archive.zip) != 0) {
        std::string text = archive_text(archive.zip);
        fs::remove(zip_path, error);  // libzip writes to a temporary file first; be sure
        return "zip failed: " + text;
    }
    // A successful zip_close has freed the handle, so the destructor must not discard it again;
    // after a failed close it still has to.
    archive.zip = nullptr;
    return std::nullopt;
}

}  // namespace orvane_studio::export_
