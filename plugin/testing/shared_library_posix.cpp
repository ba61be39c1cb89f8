/*
 * Wraps the dlopen family for loading a library at run time; the open call yields the handle that
 * lookup and closing need.
 */
#include <dlfcn.h>

#include "plugin/testing/shared_library.h"

namespace orvane::plugin::testing {

void* openSharedLibrary(const std::string& path, std::string& error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror can return null, which must not be assigned to a std::string.
        const char* text = dlerror();
        error = text ? text : "dlopen failed";
    }
    return library;
}

void* sharedLibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

void closeSharedLibrary(void* library) { dlclose(library); }

}  // namespace orvane::plugin::testing
