// Whole files read for the export: project.json and shell executables.
#pragma once

#include <filesystem>
#include <string>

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

}  // namespace orvane_studio::export_
