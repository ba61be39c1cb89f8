// The plug-in's log: "[Orvane] " + text on the standard error stream, and the
// text as one line of "plugin.log" in the "Logs" folder of the user-data folder.
#pragma once

#include <string>

namespace orvane::plugin {

// Never fails the caller: without a writable log file the line stays on the
// standard error stream only. The file is never opened through a symbolic link.
void logLine(const std::string& text);

// The log file's path; "" when there is no user-data folder.
std::string logFilePath();

}  // namespace orvane::plugin
