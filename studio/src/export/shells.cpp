/*
 * Locates the prebuilt shells on disk and identifies the executable in them. The folder from
 * shell_dir goes to shell_bundle, which picks a format's entry; shell_exe goes on from there to
 * the executable, and engine_build hashes its bytes. Failures travel up as ShellPath error text
 * until engine_build, which reduces them to no value.
 */
#include "studio/src/export/shells.h"

#include <unistd.h>

#include <climits>

#include "studio/src/export/file_bytes.h"
#include "studio/src/export/product.h"
#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"

namespace orvane_studio {

namespace fs = std::filesystem;

std::optional<fs::path> application_resource_dir() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminator and cuts long paths silently, so a completely filled buffer is
    // treated as a failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return std::nullopt;
    return fs::path(std::string(buffer, static_cast<std::size_t>(length))).parent_path() /
           "resources";
}

fs::path resource_or_development(const std::optional<fs::path>& resource_dir, std::string_view name,
                                 const fs::path& development) {
    if (resource_dir) {
        fs::path folder = *resource_dir / name;
        std::error_code error;
        // A failed listing yields the end iterator, so a missing folder falls back just as an
        // empty one does.
        if (fs::directory_iterator(folder, error) != fs::directory_iterator()) return folder;
    }
    return development;
}

fs::path shell_dir(const std::optional<fs::path>& resource_dir) {
    return resource_or_development(resource_dir, "shell",
                                   fs::path(ORVANE_DEVELOPMENT_RESOURCES) / "shell");
}

}  // namespace orvane_studio

namespace orvane_studio::export_ {
namespace {

namespace fs = std::filesystem;

// The first entry of `folder` that can be read, in listing order.
std::optional<fs::path> first_entry(const fs::path& folder, std::error_code& error) {
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // A separate error code lets one bad entry be skipped while `error` still reports on the
        // listing. The link itself is examined, so a dangling link counts as readable.
        std::error_code status_error;
        it->symlink_status(status_error);
        if (!status_error) return it->path();
    }
    return std::nullopt;
}

}  // namespace

ShellPath shell_bundle(const fs::path& shells, Format format) {
    std::error_code error;
    fs::directory_iterator it(shells, error);
    if (error) return {{}, "the plugin shell is missing from Orvane Studio"};
    for (fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::path& entry = it->path();
        const std::string extension = entry.extension().string();
        // The extension includes its dot, and the size test skips a name ending in a bare dot. A
        // file named ".clap" has no extension, and "Other.CLAP" differs in case.
        if (extension.size() > 1 && std::string_view(extension).substr(1) == format.extension())
            return {entry, {}};
    }
    return {{}, "the " + std::string(format.extension()) + " shell is missing from Orvane Studio"};
}

ShellPath shell_exe(const fs::path& shells, Format format) {
    ShellPath bundle = shell_bundle(shells, format);
    if (!bundle.ok()) return bundle;
    std::error_code error;
    if (!fs::is_directory(bundle.path, error)) return bundle;  // a single-file shell
    const fs::path folder = bundle.path / "Contents" / "MacOS";
    std::optional<fs::path> exe = first_entry(folder, error);
    // Tested before `exe`, since a failed listing also leaves `exe` empty.
    if (error) return {{}, display_path(folder) + ": " + system_error_text(error)};
    if (!exe) return {{}, "the plugin shell has no executable"};
    return {std::move(*exe), {}};
}

std::optional<std::string> engine_build(const fs::path& shells, Format format) {
    ShellPath exe = shell_exe(shells, format);
    if (!exe.ok()) return std::nullopt;
    FileBytes file = read_file_bytes(exe.path);
    // An entry that was found but cannot be read, such as a folder, has no build.
    if (!file.ok()) return std::nullopt;
    return fnv1a_hex(file.bytes);
}

}  // namespace orvane_studio::export_
