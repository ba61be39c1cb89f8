/*
 * Computes SHA-256 digests of files and of bytes in memory. sha256_file opens the path and has
 * read_chunks feed each piece to a running digest, so the read buffer stays one chunk long
 * whatever the file's size. Failures stay error numbers until sha256_file turns them into text.
 */
#include "studio/src/publish/file_hash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "studio/src/account/sha256.h"
#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/remote/fd.h"

namespace orvane_studio::publish {

int read_chunks(int fd, const std::function<int(std::string_view)>& each) {
    std::vector<char> buffer(chunk_size);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // The view points into the buffer that the next read overwrites, so `each` must not keep
        // it.
        if (const int failure = each(std::string_view(buffer.data(), static_cast<std::size_t>(n))))
            return failure;
    }
}

library::Result<std::string> sha256_file(const std::filesystem::path& path) {
    using Text = library::Result<std::string>;
    // open takes a C string, which would end at an embedded NUL and name another file.
    if (auto error = nul_path_error(path)) return Text::failed(display_path(path) + ": " + *error);
    remote::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return Text::failed(display_path(path) + ": " + system_error_text(errno));
    account::Sha256 digest;
    // A digest that refuses bytes has no errno of its own, so EIO stands for it and ends the
    // reading.
    const int failure = read_chunks(
        fd.get(), [&](std::string_view bytes) { return digest.update(bytes) ? 0 : EIO; });
    if (failure) return Text::failed(system_error_text(failure));
    std::string hex = digest.finish();
    if (hex.empty()) return Text::failed(system_error_text(EIO));
    return hex;
}

std::string sha256_of(std::string_view bytes) { return account::sha256_hex(bytes); }

}  // namespace orvane_studio::publish
