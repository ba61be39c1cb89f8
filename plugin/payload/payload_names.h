// Which entry names a payload may carry: the rule of the format, and on
// Windows the names its file system can create. The shells refuse a payload
// holding any other name; the studio's Windows export checks every name with
// the Windows rule before it builds, so it never ships a plug-in whose shell
// cannot unpack its project.
#pragma once

#include <string>
#include <string_view>

namespace orvane::plugin {

#ifdef _WIN32
inline constexpr bool kWindowsNames = true;
#else
inline constexpr bool kWindowsNames = false;
#endif

// A plain relative path: no root (a leading "/" or "\", a drive letter and
// colon), no "." or ".." component, no NUL byte, valid UTF-8. With `windows`,
// also no component Windows cannot create: "\", ":", "<", ">", '"', "|", "?",
// "*" or a control character in it, a trailing dot or blank, or a reserved
// device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an
// extension, in any case). The empty name (skipped by readers) passes.
bool payloadNameIsSafe(std::string_view name, bool windows = kWindowsNames);

// True for a byte Windows refuses in a file name.
bool windowsRefusesByte(unsigned char byte);

// True when `component`, before its first dot, is a reserved device name.
bool isWindowsDeviceName(std::string_view component);

// `name` as a file name Windows can create: each refused byte becomes "_",
// trailing dots and blanks go, and a reserved device name gets "_" appended.
// An empty result stays empty.
std::string windowsSafeFileName(std::string_view name);

}  // namespace orvane::plugin
