// The test host's way to open a shell library, find its entry and close it:
// one back end per platform (shared_library_posix.cpp, win/testing/).
#pragma once

#include <string>

namespace orvane::plugin::testing {

// Opens the library at `path` (UTF-8); null with `error` set on failure.
void* openSharedLibrary(const std::string& path, std::string& error);
// The address of the exported `name`, or null.
void* sharedLibrarySymbol(void* library, const char* name);
void closeSharedLibrary(void* library);

}  // namespace orvane::plugin::testing
