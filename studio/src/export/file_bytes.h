// Whole files read and written for the export: project.json, shell
// executables, the files of a plug-in being built.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane_studio::export_ {

struct FileBytes {
    std::string bytes;
    std::string error;  // empty on success

    bool ok() const { return error.empty(); }
};

// The file's bytes, or the system's error text ("Is a directory (os error
// 21)" for a folder, "Invalid argument (os error 22)" for a path holding a
// NUL byte). Opened without waiting, so a pipe with no writer reads empty.
FileBytes read_file_bytes(const std::filesystem::path& path);

// Creates or truncates the file (a link there is refused), writes all of
// `bytes` and gives it the permission bits `mode`, whatever the umask; the
// system's error text on failure.
std::optional<std::string> write_file_bytes(const std::filesystem::path& path,
                                            std::string_view bytes, unsigned mode = 0644);

}  // namespace orvane_studio::export_
