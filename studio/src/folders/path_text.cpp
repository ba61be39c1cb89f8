/*
 * Makes paths presentable and reports an embedded NUL byte as EINVAL, so that a refused path reads
 * just like a system call that failed with that error.
 */
#include "studio/src/folders/path_text.h"

#include <cerrno>

#include "engine/project/utf8_text.h"
#include "studio/src/folders/system_error.h"

namespace orvane_studio {

std::string display_path(const std::filesystem::path& path) {
    return orvane::lossyUtf8(path.native());
}

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

std::optional<std::string> nul_path_error(const std::filesystem::path& path) {
    if (!holds_nul(path.native())) return std::nullopt;
    return system_error_text(EINVAL);
}

}  // namespace orvane_studio
