/*
 * Replaces a file in a fixed order: create the temporary file, write, flush, close, rename, flush
 * the folder. The bytes must be on disk before the rename, or a power cut could leave the new name
 * on incomplete content. The first step that fails provides the error text.
 */
#include "studio/src/folders/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"

namespace orvane_studio {
namespace {

// A write may take only part of the bytes, so the loop drops what was taken and goes on; a signal
// before any byte was written just repeats the call.
std::optional<std::string> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return system_error_text(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

std::optional<std::string> sync_folder(const std::filesystem::path& folder) {
    // A bare name such as "a.txt" has an empty parent path, which stands for the current folder.
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return system_error_text(errno);
    const int synced = ::fsync(fd);
    // Saved before close, which may overwrite errno.
    const int number = errno;
    ::close(fd);
    if (synced != 0) return system_error_text(number);
    return std::nullopt;
}

}  // namespace

CreatedFile create_fresh(const std::filesystem::path& temporary, unsigned mode) {
    if (auto nul = nul_path_error(temporary)) return {-1, *nul};
    // A leftover of an earlier failed write, or a link planted in its place.
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return {-1, system_error_text(errno)};
    // With O_EXCL, a file or link that appears after the unlink makes the open fail instead of
    // being written through.
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
               static_cast<mode_t>(mode));
    if (fd < 0) return {-1, system_error_text(errno)};
    return {fd, {}};
}

std::optional<std::string> replace_file(const std::filesystem::path& target,
                                        const std::filesystem::path& temporary,
                                        std::string_view bytes, unsigned mode) {
    if (auto nul = nul_path_error(target)) return nul;
    const CreatedFile created = create_fresh(temporary, mode);
    if (created.fd < 0) return created.error;
    std::optional<std::string> failure = write_all(created.fd, bytes);
    if (!failure && ::fsync(created.fd) != 0) failure = system_error_text(errno);
    // Runs even after a failed write, so the descriptor is released, but it does not replace the
    // earlier error.
    if (::close(created.fd) != 0 && !failure) failure = system_error_text(errno);
    if (!failure && ::rename(temporary.c_str(), target.c_str()) != 0)
        failure = system_error_text(errno);
    if (failure) {
        ::unlink(temporary.c_str());
        return failure;
    }
    return sync_folder(target.parent_path());
}

}  // namespace orvane_studio
