/*
 * Turns a name found inside a picture into a path under a folder and reads that file into memory.
 * The name is checked first as text, then against the file system with links followed, and only a
 * path that passes both is opened. Reading has a POSIX and a Windows build; both ask for one byte
 * more than the reported size, to notice growth.
 */
#include "gui/vg/resource_files.h"

#include <algorithm>
#include <system_error>

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tvg::detail {

namespace fs = std::filesystem;

namespace {

// The char8_t string tells the path that the bytes are UTF-8; plain chars would be read in the
// narrow code page on Windows.
fs::path fromUtf8(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// Whether every part of `outer` starts `inner` and `inner` has more (both canonical).
bool strictlyInside(const fs::path& inner, const fs::path& outer) {
    // Whole parts are compared, not characters: /a/bc isn't inside /a/b, though the text starts
    // alike.
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // the trailing separator of a folder
        if (i == inner.end() || *i != *o) return false;
    }
    return i != inner.end() && !i->empty();
}

}  // namespace

std::optional<fs::path> resourcePath(const std::string& folder, std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    const fs::path relative = fromUtf8(name);
    // Joining with an absolute path would drop the folder. On Windows C:x has a root name but no
    // root directory, hence two tests.
    if (relative.has_root_name() || relative.has_root_directory()) return std::nullopt;
    // Normalising a relative path leaves surviving ".." parts in front, so the first part decides:
    // a/../b becomes b and passes, a/../../b becomes ../b and is refused.
    const fs::path normal = relative.lexically_normal();
    if (normal.empty() || normal == "." || *normal.begin() == "..") return std::nullopt;
    const fs::path base = folder.empty() ? fs::path(".") : fromUtf8(folder);
    std::error_code ec;
    const fs::path realBase = fs::weakly_canonical(base, ec);
    if (ec) return std::nullopt;
    const fs::path joined = base / normal;
    // The text check can't see links; resolving both sides catches a link in the folder that
    // points elsewhere.
    const fs::path realFile = fs::weakly_canonical(joined, ec);
    if (ec || !strictlyInside(realFile, realBase)) return std::nullopt;
    return joined;
}

#ifndef _WIN32

std::optional<std::vector<uint8_t>> readRegularFile(const fs::path& path, uint64_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::vector<uint8_t>> result;
    struct stat st {};
    // The open descriptor is examined, not the path, so the checks hold for the very file that is
    // read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
        static_cast<uint64_t>(st.st_size) <= maxBytes) {
        // One byte more than allowed tells a file that grew past the cap.
        std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size) + 1);
        size_t filled = 0;
        bool failed = false;
        while (filled < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
            // A signal may interrupt the read before it delivers anything; that is retried, while
            // 0 means the end of the file.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) break;
            filled += static_cast<size_t>(n);
        }
        // For a 100-byte file the buffer holds 101: reading 101 means it grew and is refused,
        // reading 80 means it shrank and is cut to 80.
        if (!failed && filled <= static_cast<size_t>(st.st_size)) {
            bytes.resize(filled);
            result = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

#else

std::optional<std::vector<uint8_t>> readRegularFile(const fs::path& path, uint64_t maxBytes) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || ec) return std::nullopt;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec || size > maxBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const auto filled = static_cast<size_t>(in.gcount());
    // Asking for the extra byte normally hits the end and sets failbit, so only bad() counts as an
    // error here.
    if (in.bad() || filled > size) return std::nullopt;
    bytes.resize(filled);
    return bytes;
}

#endif

std::optional<std::vector<uint8_t>> readResource(const std::string& folder, std::string_view name) {
    const std::optional<fs::path> path = resourcePath(folder, name);
    if (!path) return std::nullopt;
    return readRegularFile(*path);
}

}  // namespace tvg::detail
