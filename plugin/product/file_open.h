// Opening a file of the user's folders for writing: never through a symbolic
// link, not inherited by child processes, and on Windows through its UTF-16
// path. A descriptor for the C runtime's write and close; -1 with errno set
// on failure.
#pragma once

#include <filesystem>

namespace orvane::plugin {

enum class OpenMode { Append, Truncate };

int openForWriting(const std::filesystem::path& path, OpenMode mode);

}  // namespace orvane::plugin
