/*
 * Copies one outside file into a project: the name is checked first, then the folder is made, the
 * bytes are read, a free name is chosen and the copy is written. Each step ends the import with
 * its own error text.
 */
#include "studio/src/library/assets/import_asset.h"

#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/library/assets/file_names.h"
#include "studio/src/library/assets/project_folder.h"
#include "studio/src/library/projects/project_files.h"

namespace orvane_studio::library {

Result<std::string> import_asset(const std::filesystem::path& dir,
                                 const std::filesystem::path& source) {
    using Answer = Result<std::string>;
    Result<std::string> name = source_file_name(source);
    if (!name.ok()) return name;
    for (const std::filesystem::path* path : {&dir, &source})
        if (auto nul = nul_path_error(*path)) return Answer::failed(*nul);
    Result<std::filesystem::path> assets = project_folder(dir, {"assets"});
    if (!assets.ok()) return Answer::failed(assets.error());
    // Read whole before a target is chosen, so a source that cannot be read leaves no file in
    // assets.
    Result<std::string> bytes = read_source_file(source);
    if (!bytes.ok()) return Answer::failed(bytes.error());
    const SplitName split = split_name(name.value());
    const std::filesystem::path target = free_name(assets.value(), split.stem, split.extension);
    if (auto failed = write_file(target, bytes.value())) return Answer::failed(*failed);
    // Built from the target, not from the source, because free_name may have added a number.
    return "assets/" + display_path(target.filename());
}

}  // namespace orvane_studio::library
