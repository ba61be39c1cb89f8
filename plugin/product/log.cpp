/*
 * Writes each line to standard error first, then appends it to the log file, opened and closed
 * anew for every line. Any failure on the file side ends the call quietly.
 */
#include "plugin/product/log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "engine/project/file_read.h"
#include "plugin/clap/utf8_text.h"
#include "plugin/product/file_open.h"
#include "plugin/product/folders.h"

namespace orvane::plugin {
namespace {

namespace fs = std::filesystem;

// The log line of `text`: cut to kMaxLogLineBytes at a character boundary.
std::string boundedLine(const std::string& text) {
    if (text.size() <= kMaxLogLineBytes) return text;
    // The mark takes three bytes more, so a cut line has at most 963 before its newline.
    return text.substr(0, utf8Prefix(text, kMaxLogLineBytes)) + "…";
}

}  // namespace

std::string logFilePath() {
    const std::string data = userDataDir();
    return data.empty() ? std::string() : data + "/Logs/plugin.log";
}

void logLine(const std::string& text) {
    const std::string line = boundedLine(text) + "\n";
    std::fprintf(stderr, "[Orvane] %s", line.c_str());
    const std::string file = logFilePath();
    if (file.empty()) return;
    const fs::path path = pathFromUtf8(file);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    int fd = openForWriting(path, OpenMode::Append);
    if (fd < 0) return;
    struct stat status {};
    // Measured before writing: with 1048000 bytes in the file, a 901-byte line would pass 1048576
    // and starts a new log instead.
    if (::fstat(fd, &status) == 0 &&
        static_cast<std::uint64_t>(status.st_size) + line.size() > kMaxLogFileBytes) {
        // Full: the old lines move aside and a new log begins.
        ::close(fd);
        fs::path old = path;
        old += ".1";
        // The descriptor is closed by now, as Windows may refuse to rename an open file.
        fs::rename(path, old, ec);
        fd = openForWriting(path, OpenMode::Append);
        if (fd < 0) return;
    }
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        const auto written = ::write(fd, data, static_cast<unsigned>(left));
        // A short write continues with the rest; an error drops it.
        if (written <= 0) break;
        data += written;
        left -= static_cast<size_t>(written);
    }
    ::close(fd);
}

}  // namespace orvane::plugin
