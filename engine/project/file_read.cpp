#include "engine/project/file_read.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace orvane {

namespace {

[[noreturn]] void fail(const std::string& text) { throw std::runtime_error(text); }

[[noreturn]] void failTooLarge(const std::string& path, std::uint64_t maxBytes) {
    fail(path + ": the file is larger than " + byteLimitText(maxBytes));
}

#ifndef _WIN32

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads until end of file into `bytes`, which holds the expected size. A file
// that grows while it is read is still held to the limit.
bool readAll(int fd, std::vector<unsigned char>& bytes, std::uint64_t maxBytes) {
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // Expected end: probe for more with a small read before growing.
            if (bytes.size() >= maxBytes) {
                unsigned char probe = 0;
                ssize_t n = ::read(fd, &probe, 1);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return false;
                if (n == 0) return true;
                bytes.push_back(probe);  // past the limit: the caller refuses it
                return true;
            }
            std::size_t grown = bytes.size() + std::max<std::size_t>(bytes.size() / 2, 4096);
            bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(grown, maxBytes)));
        }
        ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            bytes.resize(filled);
            return true;
        }
        filled += static_cast<std::size_t>(n);
    }
}

#endif

}  // namespace

std::filesystem::path pathFromUtf8(const std::string& text) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
    return std::filesystem::path(text);
#endif
}

std::string utf8FromPath(const std::filesystem::path& path) {
#ifdef _WIN32
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

std::string byteLimitText(std::uint64_t bytes) {
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

std::string byteSizeText(std::uint64_t bytes) {
    constexpr std::uint64_t kKiB = 1024;
    constexpr std::uint64_t kMiB = kKiB * 1024;
    if (bytes >= kMiB) return std::to_string(bytes / kMiB + (bytes % kMiB != 0)) + " MiB";
    if (bytes >= kKiB) return std::to_string(bytes / kKiB + (bytes % kKiB != 0)) + " KiB";
    return std::to_string(bytes) + " bytes";
}

#ifndef _WIN32

std::vector<unsigned char> readRegularFile(const std::string& path, std::uint64_t maxBytes) {
    // Look before opening: opening a device can have effects of its own.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) fail("cannot open " + path);
    if (!S_ISREG(before.st_mode)) fail(path + ": not a regular file");

    // Non-blocking, so that a file swapped for a pipe after the look above
    // cannot stall the open; the status of what was opened decides.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) fail("cannot open " + path);
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) fail("cannot open " + path);
    if (!S_ISREG(opened.st_mode)) fail(path + ": not a regular file");
    if (opened.st_size < 0 || static_cast<std::uint64_t>(opened.st_size) > maxBytes) {
        failTooLarge(path, maxBytes);
    }

    std::vector<unsigned char> bytes(static_cast<std::size_t>(opened.st_size));
    if (!readAll(fd.get(), bytes, maxBytes)) fail(path + ": cannot read the file");
    if (bytes.size() > maxBytes) failTooLarge(path, maxBytes);
    return bytes;
}

std::optional<FileStamp> regularFileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    FileStamp stamp;
    stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    return stamp;
}

#else

std::vector<unsigned char> readRegularFile(const std::string& path, std::uint64_t maxBytes) {
    const std::filesystem::path fsPath = pathFromUtf8(path);
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(fsPath, ec);
    if (ec || !std::filesystem::exists(status)) fail("cannot open " + path);
    if (!std::filesystem::is_regular_file(status)) fail(path + ": not a regular file");
    const std::uintmax_t size = std::filesystem::file_size(fsPath, ec);
    if (ec) fail("cannot open " + path);
    if (size > maxBytes) failTooLarge(path, maxBytes);

    std::ifstream in(fsPath, std::ios::binary);
    if (!in) fail("cannot open " + path);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // A file that grew since its size was read is still held to the limit.
    char more = 0;
    while (in.get(more)) {
        bytes.push_back(static_cast<unsigned char>(more));
        if (bytes.size() > maxBytes) failTooLarge(path, maxBytes);
    }
    if (in.bad()) fail(path + ": cannot read the file");
    return bytes;
}

std::optional<FileStamp> regularFileStamp(const std::string& path) {
    // The file system's own times: std::filesystem reads them through the C
    // runtime here, in whole seconds, and two saves within a second would look
    // alike.
    const std::filesystem::path fsPath = pathFromUtf8(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fsPath, ec) || ec) return std::nullopt;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(fsPath.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    // FILETIME counts 100-nanosecond ticks since 1601-01-01.
    constexpr std::int64_t kTicksTo1970 = 116444736000000000;
    const std::int64_t ticks =
        static_cast<std::int64_t>((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                  data.ftLastWriteTime.dwLowDateTime);
    FileStamp stamp;
    stamp.modified = (ticks - kTicksTo1970) * 100;
    stamp.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    return stamp;
}

#endif

}  // namespace orvane
