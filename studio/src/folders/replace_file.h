// The one way the studio replaces a file whole: the bytes go to a temporary
// file beside it, which is then renamed over the file, so that a reader never
// sees it half written and a failure leaves the previous content.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane_studio {

// Creates `temporary` afresh and only there: a stale file or a symbolic link
// left under that name is removed first, and the new file is created
// exclusively without following links, so nothing outside the folder is ever
// written through it. Answers the open descriptor (mode `mode` before the
// umask), or the system's text.
struct CreatedFile {
    int fd = -1;
    std::string error;  // empty on success
};
CreatedFile create_fresh(const std::filesystem::path& temporary, unsigned mode = 0666);

// Writes `bytes` to `temporary` (created as create_fresh does), flushes it to
// the disk, renames it over `target` (a link at `target` is replaced, never
// followed) and flushes the folder, so that a power cut leaves the old or the
// new file. The system's text of the failed step on failure; the temporary
// file is then removed and `target` is as it was.
std::optional<std::string> replace_file(const std::filesystem::path& target,
                                        const std::filesystem::path& temporary,
                                        std::string_view bytes, unsigned mode = 0666);

}  // namespace orvane_studio
