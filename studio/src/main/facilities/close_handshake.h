// Quitting with the page's say: the shell emits kCloseRequested, the page
// writes what it has pending and calls kCloseReady, and the shell waits for
// that call at most kCloseWait before it closes.
#pragma once

#include <chrono>

namespace orvane_studio {

inline constexpr const char* kCloseRequested = "close-requested";
inline constexpr const char* kCloseReady = "close_ready";
inline constexpr std::chrono::milliseconds kCloseWait{2000};

}  // namespace orvane_studio
