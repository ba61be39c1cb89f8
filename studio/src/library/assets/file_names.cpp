/*
 * Turns a source path into a name that can be stored: the last component is checked, cut at its
 * last dot and joined again, with a counter where the plain name is taken. Names are only looked
 * up here; nothing is created.
 */
#include "studio/src/library/assets/file_names.h"

#include <sys/stat.h>

#include "engine/project/utf8_text.h"

namespace orvane_studio::library {

Result<std::string> source_file_name(const std::filesystem::path& source) {
    const std::string name = source.filename().native();
    if (name.empty() || name == "." || name == ".." || !orvane::isValidUtf8(name))
        return Result<std::string>::failed("invalid file name");
    return name;
}

SplitName split_name(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {name, ""};
    // "archive.tar.gz" gives "archive.tar" and ".gz", so a numbered copy becomes
    // "archive.tar-2.gz".
    return {name.substr(0, dot), name.substr(dot)};
}

bool entry_exists(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

std::filesystem::path free_name(const std::filesystem::path& folder, const std::string& stem,
                                const std::string& extension) {
    std::filesystem::path candidate = folder / (stem + extension);
    // With Logo.png and Logo-2.png taken, the loop stops at Logo-3.png.
    for (int n = 2; entry_exists(candidate); ++n)
        candidate = folder / (stem + "-" + std::to_string(n) + extension);
    return candidate;
}

}  // namespace orvane_studio::library
