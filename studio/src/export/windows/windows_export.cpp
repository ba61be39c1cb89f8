/*
 * Builds the Windows package in a work folder and zips it. export_windows reads the product,
 * clears the work folder and hands over to build_package, which copies the project to a staging
 * folder, runs the caller's step on it, checks the names and then builds the VST3 bundle and the
 * CLAP file from that one copy. The order matters: both plug-ins take the staging folder as it is,
 * so it must be complete and checked before either is built.
 */
#include "studio/src/export/windows/windows_export.h"

#include "plugin/payload/payload_names.h"
#include "studio/src/export/file_bytes.h"
#include "studio/src/export/install/copy_dir.h"
#include "studio/src/export/product.h"
#include "studio/src/export/shells.h"
#include "studio/src/export/windows/payload.h"
#include "studio/src/export/windows/zip.h"
#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/folders/user_folders.h"

namespace orvane_studio {

namespace fs = std::filesystem;

fs::path shell_win_dir(const std::optional<fs::path>& resource_dir) {
    return resource_or_development(resource_dir, "shell-win", ORVANE_SHELL_WIN_DIR);
}

fs::path shell_win_dir() { return shell_win_dir(application_resource_dir()); }

}  // namespace orvane_studio

namespace orvane_studio::export_ {
namespace {

using library::Failure;
using PathResult = library::Result<fs::path>;

// Set on the copied CLAP file whatever mode the shell had, so the zip records the same mode on
// every machine.
constexpr unsigned kLibraryMode = 0755;

// Names left out of the staging copy: those of every project copy, and a
// "packs" folder of the project's own (the export puts its own there).
bool staging_skips(const fs::path& entry) {
    // The name is compared at every depth, so "assets/deep/packs/x.dll" is left out as well as a
    // "packs" folder at the top.
    return project_copy_skips(entry) || entry.filename() == "packs";
}

// The shell's own resources: what lies directly in its "Contents/Resources".
bool shell_resources(const fs::path& entry) {
    // Matches the children of the folder and not the folder itself: for
    // "Contents/Resources/shell.txt" the parent is "Resources" and its parent "Contents", while
    // "Contents/Resources" has the parent "Contents" and is still copied, empty.
    const fs::path parent = entry.parent_path();
    return parent.filename() == "Resources" && parent.parent_path().filename() == "Contents";
}

// A name of the staging folder that the Windows shell would refuse.
Failure check_names(const fs::path& staging) {
    // Uses the same walk as the payload, so the names checked here are those the CLAP file will
    // carry.
    auto files = walk(staging);
    if (!files.ok()) return files.error();
    for (const auto& file : files.value())
        if (!orvane::plugin::payloadNameIsSafe(file.name, true))
            return windows_name_error(file.name);
    return std::nullopt;
}

// The VST3 bundle: the shell without its resources, its library renamed
// after the product, the staging folder as its Resources.
Failure build_vst3(const fs::path& shells, const fs::path& bundle, const fs::path& staging,
                   const std::string& stem) {
    const auto shell = windows_shell(shells, "vst3");
    if (!shell.ok()) return shell.error();
    if (Failure failure = copy_dir(shell.value(), bundle, shell_resources)) return failure;

    const fs::path binaries = bundle / "Contents" / "x86_64-win";
    std::error_code error;
    fs::directory_iterator it(binaries, error);
    if (error) return display_path(binaries) + ": " + system_error_text(error);
    std::optional<fs::path> binary;
    // A listing error in the middle ends the search, and without a match so far it is reported as
    // a missing binary.
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        // The extension must match exactly: a folder with only "OrvaneShell-vst3.dll" in it has no
        // binary.
        if (display_path(it->path().extension()) == ".vst3") {
            binary = it->path();
            break;
        }
    }
    if (!binary) return std::string("the Windows VST3 shell has no binary");
    // The library inside the bundle gets the bundle's own stem: "My
    // Synth.vst3/Contents/x86_64-win/My Synth.vst3".
    fs::rename(*binary, binaries / (stem + ".vst3"), error);
    if (error) return system_error_text(error);

    const fs::path resources = bundle / "Contents" / "Resources";
    // Removes the empty folder left by the shell copy, so that the staging copy makes it anew with
    // the project's files alone.
    fs::remove_all(resources, error);
    return copy_dir(staging, resources, nullptr);
}

// The CLAP file: the shell with the staging folder as its payload.
Failure build_clap(const fs::path& shells, const fs::path& clap, const fs::path& staging) {
    const auto shell = windows_shell(shells, "clap");
    if (!shell.ok()) return shell.error();
    std::error_code error;
    fs::copy_file(shell.value(), clap, fs::copy_options::overwrite_existing, error);
    if (error) return system_error_text(error);
    // Must come before append_payload, which reads the file's mode and writes it back.
    fs::permissions(clap, static_cast<fs::perms>(kLibraryMode), error);
    if (error) return system_error_text(error);
    return append_payload(clap, staging);
}

// The steps up to the zip; the work folder stays behind when one fails.
Failure build_package(const fs::path& project_dir, const fs::path& shells, const fs::path& package,
                      const fs::path& staging, const std::string& stem, const StagingStep& stage) {
    std::error_code error;
    fs::create_directories(package, error);
    if (error) return system_error_text(error);
    if (Failure failure = copy_dir(project_dir, staging, staging_skips)) return failure;
    if (stage)
        if (Failure failure = stage(staging)) return failure;
    // Runs after the staging step so that the names it added are checked too, and before any shell
    // is copied.
    if (Failure failure = check_names(staging)) return failure;
    if (Failure failure = build_vst3(shells, package / (stem + ".vst3"), staging, stem))
        return failure;
    if (Failure failure = build_clap(shells, package / (stem + ".clap"), staging)) return failure;
    return write_file_bytes(package / "Read me.txt", read_me_text(stem));
}

}  // namespace

PathResult windows_shell(const fs::path& shells, std::string_view extension) {
    std::error_code error;
    fs::directory_iterator it(shells, error);
    if (error) return PathResult::failed("the Windows plugin shell is missing from Orvane Studio");
    const std::string wanted = "." + std::string(extension);
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        // A listing that breaks off gives the error for the missing extension below, not the one
        // for a missing folder.
        if (error) break;
        if (display_path(it->path().extension()) == wanted) return it->path();
    }
    return PathResult::failed("the Windows " + std::string(extension) +
                              " shell is missing from Orvane Studio");
}

std::string windows_stem(std::string_view file_stem) {
    std::string stem = orvane::plugin::windowsSafeFileName(file_stem);
    // A stem must never be empty, since "" would name the plug-ins ".vst3" and ".clap".
    return stem.empty() ? "Untitled" : stem;
}

std::string read_me_text(std::string_view stem) {
    const std::string name(stem);
    const std::string lines[] = {
        name + " for Windows (64-bit)",
        "",
        "To install, copy:",
        name + ".vst3  into  C:\\Program Files\\Common Files\\VST3",
        name + ".clap  into  C:\\Program Files\\Common Files\\CLAP",
        "then rescan plugins in your DAW.",
        "",
        "Made with Orvane Studio by Kelvara Audio.",
    };
    std::string text;
    // The last line gets its CR LF too, so the text ends with a line break.
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string windows_name_error(std::string_view name) {
    return "the file name '" + std::string(name) +
           "' cannot be used in a Windows plugin: rename it";
}

library::Result<fs::path> windows_work_dir(std::string_view product_id) {
    const folders::Folder temp = folders::user_temp_dir();
    if (!temp.ok()) return PathResult::failed(temp.error);
    // The same product id gives the same folder each time, which is how the next export finds and
    // clears what a failed one left behind.
    return temp.path / ("orvane-win-" + class_name_token(product_id));
}

PathResult export_windows(const fs::path& project_dir, const fs::path& shells,
                          const fs::path& zip_path, const StagingStep& stage) {
    // Read before the work folder is touched, because both the folder's name and the stem come
    // from the product.
    const ProductRead read = Product::read(project_dir);
    if (!read.ok()) return PathResult::failed(read.error);
    const std::string stem = windows_stem(read.product.file_stem());
    const auto work = windows_work_dir(read.product.id);
    if (!work.ok()) return work;

    std::error_code error;
    fs::remove_all(work.value(), error);  // an earlier export's, when it failed
    // The package has a folder of its own beside "project", so zipping it leaves the staging copy
    // out and gives the zip its single top folder.
    const fs::path package = work.value() / (stem + " (Windows)");
    if (Failure failure =
            build_package(project_dir, shells, package, work.value() / "project", stem, stage))
        return PathResult::failed(*failure);

    // The result is kept while the work folder is removed, so the folder goes whether or not the
    // zip could be written.
    const Failure zipped = zip_dir(package, zip_path);
    fs::remove_all(work.value(), error);
    if (zipped) return PathResult::failed(*zipped);
    return zip_path;
}

}  // namespace orvane_studio::export_
