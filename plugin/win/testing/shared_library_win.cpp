// The test host's library loading on Windows: LoadLibraryW with the UTF-8
// path made UTF-16.
#include <windows.h>

#include "engine/packs/last_error_text.h"
#include "engine/project/file_read.h"
#include "plugin/testing/shared_library.h"

namespace orvane::plugin::testing {

void* openSharedLibrary(const std::string& path, std::string& error) {
    HMODULE library = LoadLibraryW(pathFromUtf8(path).c_str());
    if (!library) error = "cannot load " + path + ": " + lastErrorText();
    return reinterpret_cast<void*>(library);
}

void* sharedLibrarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeSharedLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace orvane::plugin::testing
