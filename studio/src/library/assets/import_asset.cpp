#include "studio/src/library/assets/import_asset.h"

#include <system_error>

#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/library/assets/file_names.h"

namespace orvane_studio::library {

Result<std::string> import_asset(const std::filesystem::path& dir,
                                 const std::filesystem::path& source) {
    using Answer = Result<std::string>;
    Result<std::string> name = source_file_name(source);
    if (!name.ok()) return name;
    for (const std::filesystem::path* path : {&dir, &source})
        if (auto nul = nul_path_error(*path)) return Answer::failed(*nul);
    const std::filesystem::path assets = dir / "assets";
    std::error_code error;
    std::filesystem::create_directories(assets, error);
    if (error) return Answer::failed(system_error_text(error));
    const SplitName split = split_name(name.value());
    const std::filesystem::path target = free_name(assets, split.stem, split.extension);
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error) return Answer::failed(system_error_text(error));
    return "assets/" + display_path(target.filename());
}

}  // namespace orvane_studio::library
