#include "studio/src/export/install/install.h"

#include <algorithm>

#include "plugin/payload/payload_format.h"
#include "studio/src/export/file_bytes.h"
#include "studio/src/export/install/copy_dir.h"
#include "studio/src/export/install/plist.h"
#include "studio/src/export/live_link.h"
#include "studio/src/export/product.h"
#include "studio/src/export/shells.h"
#include "studio/src/export/windows/payload.h"
#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"

namespace orvane_studio::export_ {
namespace {

namespace fs = std::filesystem;
using Failure = std::optional<std::string>;

constexpr unsigned kExecutableMode = 0755;

// What one format's build needs to know.
struct Build {
    const Product& product;
    const fs::path& project_dir;
    const fs::path& shells;
    Format format;
    const fs::path& shell;      // the format's shell: a bundle or a single file
    const fs::path& temporary;  // where the plug-in is made
    const InstallTarget& target;
};

std::string engine_build_text(const Build& build) {
    return build.target.builds->build(build.shells, build.format).value_or("");
}

// Steps shared by both kinds of shell: the marker patched into `bytes`, and
// the AU shell refused without one.
Failure patch_token(const Build& build, std::string& bytes) {
    const std::size_t replaced = patch_marker(bytes, class_name_token(build.product.id));
    if (build.format == Format::au && replaced == 0)
        return "the AU shell has no class-name token; rebuild the shell";
    return std::nullopt;
}

// Skips the shell's code signature and what its Resources folder holds.
bool shell_copy_skips(const fs::path& entry) {
    if (entry.filename() == "_CodeSignature") return true;
    const fs::path parent = entry.parent_path();
    return parent.filename() == "Resources" && parent.parent_path().filename() == "Contents";
}

// The project's own "packs" folder stays out of an installed plug-in: the
// plug-in loads the libraries in its copy's "packs" as code of its own, and
// only the studio puts packs there (the Windows export), never a project.
bool own_packs(const fs::path& project_dir, const fs::path& entry) {
    return entry.filename() == "packs" && entry.parent_path() == project_dir;
}

// A bundle: the shell copied (its executable is read from the shell, so
// that 40 MB are not copied only to be replaced), the executable patched
// under its new name, the project in Resources, the Info.plist written, the
// bundle signed.
Failure build_bundle(const Build& build) {
    const fs::path macos = build.shell / "Contents" / "MacOS";
    std::error_code error;
    std::optional<fs::path> shell_exe;
    for (fs::directory_iterator it(macos, error), end; !error && it != end; it.increment(error)) {
        std::error_code status_error;
        it->symlink_status(status_error);
        if (!status_error) {
            shell_exe = it->path();
            break;
        }
    }
    if (error) return display_path(macos) + ": " + system_error_text(error);
    if (!shell_exe) return "shell has no executable";
    const auto skips = [&](const fs::path& entry) {
        return entry == *shell_exe || shell_copy_skips(entry);
    };
    if (Failure failure = copy_dir(build.shell, build.temporary, skips)) return failure;

    const std::string exe_name = executable_name(build.product.name);
    FileBytes exe = read_file_bytes(*shell_exe);
    if (!exe.ok()) return exe.error;
    if (Failure failure = patch_token(build, exe.bytes)) return failure;
    if (Failure failure = write_file_bytes(build.temporary / "Contents" / "MacOS" / exe_name,
                                           exe.bytes, kExecutableMode))
        return failure;

    const auto project_skips = [&](const fs::path& entry) {
        return project_copy_skips(entry) || own_packs(build.project_dir, entry);
    };
    if (Failure failure =
            copy_dir(build.project_dir, build.temporary / "Contents" / "Resources", project_skips))
        return failure;
    if (Failure failure = write_file_bytes(
            build.temporary / "Contents" / "Info.plist",
            info_plist(build.product, build.format, exe_name, engine_build_text(build))))
        return failure;
    return sign_bundle(build.target.codesign, build.temporary);
}

// A single-file plug-in (the Linux CLAP): the shell's bytes without a
// payload of their own, patched, then the project and the Info.plist as its
// payload, mode 755.
Failure build_single_file(const Build& build) {
    FileBytes shell = read_file_bytes(build.shell);
    if (!shell.ok()) return shell.error;
    std::string bytes(orvane::plugin::withoutPayload(shell.bytes));
    shell.bytes.clear();
    shell.bytes.shrink_to_fit();
    if (Failure failure = patch_token(build, bytes)) return failure;

    auto project = payload_entries(build.project_dir);
    if (!project.ok()) return project.error();
    std::vector<orvane::plugin::PayloadEntry> entries = std::move(project.value());
    std::erase_if(entries, [](const orvane::plugin::PayloadEntry& entry) {
        return entry.name.rfind("packs/", 0) == 0;
    });
    entries.push_back({std::string(kPayloadInfoPlist),
                       info_plist(build.product, build.format, executable_name(build.product.name),
                                  engine_build_text(build))});
    orvane::plugin::sortPayloadEntries(entries);
    bytes += orvane::plugin::encodePayload(entries);
    entries.clear();
    if (Failure failure = write_file_bytes(build.temporary, bytes, kExecutableMode)) return failure;
    return sign_bundle(build.target.codesign, build.temporary);
}

// The first free name in `folder`: stem.ext, "stem (Orvane).ext", then
// "stem (Orvane n).ext" for n = 2, 3 and so on.
fs::path free_name(const fs::path& folder, const std::string& stem, std::string_view extension) {
    for (unsigned n = 1;; ++n) {
        std::string name = stem;
        if (n == 2) name += " (Orvane)";
        if (n > 2) name += " (Orvane " + std::to_string(n - 1) + ")";
        const fs::path path = folder / (name + "." + std::string(extension));
        std::error_code error;
        if (!fs::exists(fs::symlink_status(path, error))) return path;
    }
}

Failure remove_installed(const Product& product, Format format, const InstallTarget& target) {
    for (const fs::path& bundle : installed(product, format, target)) {
        std::error_code error;
        fs::remove_all(bundle, error);
        if (error) return system_error_text(error);
    }
    return std::nullopt;
}

// An AU code is four printable ASCII bytes; hosts register nothing else.
bool is_au_code(std::string_view code) {
    return code.size() == 4 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

Failure install_format(const Product& product, const fs::path& project_dir, const fs::path& shells,
                       Format format, const InstallTarget& target) {
    if (format == Format::au && (!is_au_code(product.manufacturer) || !is_au_code(product.subtype)))
        return std::string(kNoIdentity);
    // The shell first, so that a format this studio cannot install makes nothing.
    const ShellPath shell = shell_bundle(shells, format);
    if (!shell.ok()) return shell.error;
    const fs::path folder = target.install_dir(format);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return system_error_text(error);
    const fs::path temporary = folder / (".orvane-" + class_name_token(product.id) + "." +
                                         std::string(format.extension()));
    fs::remove_all(temporary, error);  // left by an earlier failed install

    const Build build{product, project_dir, shells, format, shell.path, temporary, target};
    const bool single_file = fs::is_regular_file(shell.path, error);
    if (Failure failure = single_file ? build_single_file(build) : build_bundle(build)) {
        fs::remove_all(temporary, error);
        return failure;
    }
    if (Failure failure = remove_installed(product, format, target)) return failure;
    const fs::path final_path = free_name(folder, product.file_stem(), format.extension());
    fs::rename(temporary, final_path, error);
    if (error) return display_path(final_path) + ": " + system_error_text(error);
    return std::nullopt;
}

StatusResult failed(std::string error) { return {{}, std::move(error)}; }

}  // namespace

std::size_t patch_marker(std::string& bytes, std::string_view token) {
    std::size_t replaced = 0;
    for (std::size_t at = bytes.find(kClassNameMarker); at != std::string::npos;
         at = bytes.find(kClassNameMarker, at + kClassNameMarker.size())) {
        bytes.replace(at, kClassNameMarker.size(), token);
        ++replaced;
    }
    return replaced;
}

StatusResult install(const fs::path& project_dir, const fs::path& shells,
                     const std::vector<Format>& formats, bool live, const InstallTarget& target) {
    ProductRead read = Product::read(project_dir);
    if (!read.ok()) return failed(std::move(read.error));
    const Product& product = read.product;
    const auto held = target.locks->hold(product.id);
    for (Format format : formats)
        if (Failure failure = install_format(product, project_dir, shells, format, target))
            return failed(std::move(*failure));
    for (Format format : kFormats)
        if (std::find(formats.begin(), formats.end(), format) == formats.end())
            remove_installed(product, format, target);
    refresh_au_registry(target.killall);
    if (Failure failure =
            set_live_link(product.id, live ? std::optional<fs::path>(project_dir) : std::nullopt))
        return failed(std::move(*failure));
    return status(project_dir, shells, target);
}

StatusResult uninstall(const fs::path& project_dir, const fs::path& shells,
                       const InstallTarget& target) {
    ProductRead read = Product::read(project_dir);
    if (!read.ok()) return failed(std::move(read.error));
    const auto held = target.locks->hold(read.product.id);
    for (Format format : kFormats)
        if (Failure failure = remove_installed(read.product, format, target))
            return failed(std::move(*failure));
    refresh_au_registry(target.killall);
    if (Failure failure = set_live_link(read.product.id, std::nullopt))
        return failed(std::move(*failure));
    return status(project_dir, shells, target);
}

StatusResult live_link(const fs::path& project_dir, const fs::path& shells, bool on,
                       const InstallTarget& target) {
    ProductRead read = Product::read(project_dir);
    if (!read.ok()) return failed(std::move(read.error));
    if (Failure failure = set_live_link(read.product.id,
                                        on ? std::optional<fs::path>(project_dir) : std::nullopt))
        return failed(std::move(*failure));
    return status(project_dir, shells, target);
}

}  // namespace orvane_studio::export_
