// The prebuilt plug-in shells the studio turns into plug-ins: a folder
// "shell" with one shell per format, told apart by extension. A shell is a
// bundle ("Contents/MacOS" holding its executable) or, as the Linux CLAP
// shell, a single file that is its own executable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "studio/src/export/format.h"

namespace orvane_studio {

// The folder "resources" beside the running studio executable; none when the
// executable's path cannot be read.
std::optional<std::filesystem::path> application_resource_dir();

// `name` in the resource folder when it lists at least one entry (an entry
// that reports an error counts), else `development`.
std::filesystem::path resource_or_development(
    const std::optional<std::filesystem::path>& resource_dir, std::string_view name,
    const std::filesystem::path& development);

// "shell" in the resource folder when it lists at least one entry, else the
// development tree's shells folder set at build time. Never fails.
std::filesystem::path shell_dir(const std::optional<std::filesystem::path>& resource_dir);
inline std::filesystem::path shell_dir() { return shell_dir(application_resource_dir()); }

}  // namespace orvane_studio

namespace orvane_studio::export_ {

// A path, or the error text that tells why there is none.
struct ShellPath {
    std::filesystem::path path;
    std::string error;  // empty on success

    bool ok() const { return error.empty(); }
};

// The first entry of the shells folder whose extension is the format's.
// Errors: "the plugin shell is missing from Orvane Studio" when the folder
// cannot be listed; "the <extension> shell is missing from Orvane Studio".
ShellPath shell_bundle(const std::filesystem::path& shells, Format format);

// The format's shell executable: the single-file shell itself, else the
// first readable entry of the bundle's "Contents/MacOS". Errors: those of
// shell_bundle; the folder as displayed, ": " and the system's text when it
// cannot be listed; "the plugin shell has no executable".
ShellPath shell_exe(const std::filesystem::path& shells, Format format);

// 16 hexadecimal digits identifying the shell executable's exact bytes; none
// when there is no shell or it cannot be read.
std::optional<std::string> engine_build(const std::filesystem::path& shells, Format format);

}  // namespace orvane_studio::export_
