// Windows tests: runs a program from a whole command line (UTF-16, so that
// any name reaches it) and waits for it.
#pragma once

#include <string>

namespace orvane::testing {

// The program's exit code; -1 when it did not start. Waits at most two minutes.
int runProgram(std::wstring commandLine);

}  // namespace orvane::testing
