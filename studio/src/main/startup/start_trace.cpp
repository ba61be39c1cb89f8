#include "studio/src/main/startup/start_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace orvane_studio {
namespace {

// The trace file, opened on the first mark; -1 when there is none.
int trace_file() {
    static const int fd = [] {
        const char* path = std::getenv(kStartTraceVariable);
        if (path == nullptr || *path == '\0') return -1;
        return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }();
    return fd;
}

}  // namespace

void start_mark(std::string_view what) {
    const int fd = trace_file();
    if (fd < 0) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::string line =
        std::to_string(static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
    line += ' ';
    line += what;
    line += '\n';
    // One write per line: marks of other threads and processes never interleave within one.
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
}

}  // namespace orvane_studio
