// The Windows export: a project as one zip holding a folder "<stem>
// (Windows)" with the plug-in as a VST3 bundle (the project in its Resources)
// and as a CLAP file (the project appended as a payload), and "Read me.txt".
// Nothing is compiled: the prebuilt Windows shells of the studio are copied.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "studio/src/library/result.h"

namespace orvane_studio {

// "shell-win" in the resource folder when it lists at least one entry, else
// the Windows shells folder set at build time. Never fails.
std::filesystem::path shell_win_dir(const std::optional<std::filesystem::path>& resource_dir);
std::filesystem::path shell_win_dir();

}  // namespace orvane_studio

namespace orvane_studio::export_ {

// The shell of the Windows shells folder with the extension `extension`
// ("vst3" or "clap"): the first entry, in listing order, whose extension is
// exactly that. Errors: "the Windows plugin shell is missing from Orvane
// Studio" when the folder cannot be listed, else "the Windows <extension>
// shell is missing from Orvane Studio".
library::Result<std::filesystem::path> windows_shell(const std::filesystem::path& shells,
                                                     std::string_view extension);

// Called once with the staging folder (the project copy both plug-ins get),
// before either plug-in is built; none or an error text that ends the export.
using StagingStep = std::function<library::Failure(const std::filesystem::path& staging)>;

// The product's file stem as a name Windows can create.
std::string windows_stem(std::string_view file_stem);

// "Read me.txt": eight lines ended by CR LF.
std::string read_me_text(std::string_view stem);

// The error of a project file whose payload name the Windows shell would
// refuse.
std::string windows_name_error(std::string_view name);

// Exports the project in `project_dir` with the shells of `shells` to
// `zip_path`, working in "orvane-win-<class-name token>" of the per-user
// temporary folder (removed before; removed after the zip step, kept when an
// earlier step fails). Answers `zip_path` or the first error.
library::Result<std::filesystem::path> export_windows(const std::filesystem::path& project_dir,
                                                      const std::filesystem::path& shells,
                                                      const std::filesystem::path& zip_path,
                                                      const StagingStep& stage);

// The work folder of a product: where export_windows builds its package.
library::Result<std::filesystem::path> windows_work_dir(std::string_view product_id);

}  // namespace orvane_studio::export_
