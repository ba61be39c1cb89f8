/*
 * Sends each message to standard error first, then appends it to the log file, which is opened and
 * closed within the call.
 */
#include "plugin/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "plugin/folders.h"

namespace orvane::plugin {

std::string logFilePath() {
    const std::string data = userDataDir();
    return data.empty() ? std::string() : data + "/Logs/plugin.log";
}

void logLine(const std::string& text) {
    std::fprintf(stderr, "[Orvane] %s\n", text.c_str());
    const std::string path = logFilePath();
    if (path.empty()) return;
    std::error_code ec;
    // With the error code nothing is thrown here; a missing folder shows up as the failed open
    // below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    int flags = O_WRONLY | O_APPEND | O_CREAT;
#ifdef O_NOFOLLOW
    flags |= O_NOFOLLOW;
#endif
#ifdef O_CLOEXEC
    flags |= O_CLOEXEC;
#endif
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return;
    const std::string line = text + "\n";
    const char* data = line.data();
    size_t left = line.size();
    // write() may take only part of the buffer, so the loop resumes at the first unwritten byte; a
    // result of zero or less drops the rest.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written <= 0) break;
        data += written;
        left -= static_cast<size_t>(written);
    }
    ::close(fd);
}

}  // namespace orvane::plugin
