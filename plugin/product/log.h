// The plug-in's log: "[Orvane] " + text on the standard error stream, and the
// text as one line of "plugin.log" in the "Logs" folder of the user-data folder.
#pragma once

#include <cstddef>
#include <string>

namespace orvane::plugin {

// A logged line holds at most this many bytes of text (cut at a UTF-8
// boundary and marked with "…"): an error that quotes its input cannot
// flood the log.
inline constexpr std::size_t kMaxLogLineBytes = 960;
// Past this size the log moves to "plugin.log.1" (replacing the one there)
// and a new one begins.
inline constexpr std::size_t kMaxLogFileBytes = 1u << 20;

// Never fails the caller: without a writable log file the line stays on the
// standard error stream only. The file is never opened through a symbolic link.
void logLine(const std::string& text);

// The log file's path; "" when there is no user-data folder.
std::string logFilePath();

}  // namespace orvane::plugin
