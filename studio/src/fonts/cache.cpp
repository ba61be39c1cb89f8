/*
 * Builds the font cache's path and puts files into place under a temporary name first.
 * write_atomic creates the parent folders, then gives replace_file a name from download_name in
 * the target's own folder. move_unless_taken is the last step for a caller that filled such a
 * temporary file itself. Failures come back as system error text.
 */
#include "studio/src/fonts/cache.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "studio/src/folders/replace_file.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/folders/user_folders.h"

namespace orvane_studio::fonts {
namespace {

library::Failure create_parents(const std::filesystem::path& target) {
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) return system_error_text(error);
    return std::nullopt;
}

}  // namespace

std::filesystem::path cache_dir() {
    const auto cache = folders::cache_dir();
    return (cache ? *cache : folders::user_temp_path()) / "Orvane" / "GoogleFonts";
}

std::filesystem::path download_name(const std::filesystem::path& target) {
    // One generator for each thread, so calls at once share no random state and need no lock.
    thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char hex[] = "0123456789abcdef";
    std::string part;
    for (std::uint64_t bits = random(), i = 0; i < 16; ++i, bits >>= 4) part += hex[bits & 15];
    std::filesystem::path name = target;
    name.replace_filename(target.stem().string() + "." + part + ".download");
    return name;
}

library::Failure write_atomic(const std::filesystem::path& target, std::string_view bytes) {
    if (auto failed = create_parents(target)) return failed;
    return replace_file(target, download_name(target), bytes);
}

library::Result<bool> move_unless_taken(const std::filesystem::path& from,
                                        const std::filesystem::path& target) {
    // RENAME_NOREPLACE joins the check and the move in one step, so a file that appears at the
    // target meanwhile is not overwritten.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Kept before unlink, which may set errno itself.
    const int number = errno;
    unlink(from.c_str());
    if (number == EEXIST) return false;
    return library::Result<bool>::failed(system_error_text(number));
}

}  // namespace orvane_studio::fonts
