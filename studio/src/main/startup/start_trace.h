// Marks through the studio's start-up, for finding where its time goes: when
// ORVANE_START_TRACE names a file, each mark appends the line
// "<CLOCK_MONOTONIC in microseconds> <what>" to it (the web process's
// extension appends to the same file); otherwise a mark does nothing.
#pragma once

#include <string_view>

namespace orvane_studio {

inline constexpr const char* kStartTraceVariable = "ORVANE_START_TRACE";

void start_mark(std::string_view what);

}  // namespace orvane_studio
