/*
 * Moves whole files through POSIX descriptors and turns a failed call's errno into the error text.
 * Both functions refuse a path with a NUL byte before opening, since c_str() would name a shorter
 * path, and then loop because one read or write may move only part of the data.
 */
#include "studio/src/export/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"

namespace orvane_studio::export_ {

FileBytes read_file_bytes(const std::filesystem::path& path) {
    if (auto error = nul_path_error(path)) return {{}, *error};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return {{}, system_error_text(errno)};
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } close{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0) return {{}, system_error_text(errno)};
    // Opening a folder read-only succeeds, so it has to be turned away here.
    if (S_ISDIR(status.st_mode)) return {{}, system_error_text(EISDIR)};

    FileBytes file;
    // The size is only a hint to save reallocations; the loop runs until read returns 0, so a file
    // that grows meanwhile is still read to its end.
    if (S_ISREG(status.st_mode)) file.bytes.reserve(static_cast<std::size_t>(status.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return {{}, system_error_text(errno)};
        }
        file.bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return file;
}

std::optional<std::string> write_file_bytes(const std::filesystem::path& path,
                                            std::string_view bytes, unsigned mode) {
    if (auto error = nul_path_error(path)) return error;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                          static_cast<mode_t>(mode));
    if (fd < 0) return system_error_text(errno);
    std::size_t written = 0;
    int failure = 0;
    while (written < bytes.size() && failure == 0) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count >= 0)
            written += static_cast<std::size_t>(count);
        else if (errno != EINTR)
            failure = errno;
    }
    // The mode given to open is cut by the umask and ignored for an existing file: under umask
    // 027, 0644 would become 0640. fchmod sets it exactly.
    if (failure == 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) failure = errno;
    // The descriptor is closed on every path, but an error from close counts only if nothing
    // failed earlier, so the first cause is reported.
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0) return std::nullopt;
    return system_error_text(failure);
}

}  // namespace orvane_studio::export_
