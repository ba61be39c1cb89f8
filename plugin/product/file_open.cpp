/*
 * Opens a file write-only, creating it if needed, to append to it or to empty it first.
 */
#include "plugin/product/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#endif

namespace orvane::plugin {

int openForWriting(const std::filesystem::path& path, OpenMode mode) {
#ifdef _WIN32
    const int how = mode == OpenMode::Append ? _O_APPEND : _O_TRUNC;
    // Binary mode keeps "\n" from being written as "\r\n".
    return ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY | how, _S_IREAD | _S_IWRITE);
#else
    const int how = mode == OpenMode::Append ? O_APPEND : O_TRUNC;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | how, 0644);
#endif
}

}  // namespace orvane::plugin
