// Pack libraries on POSIX systems: dlopen with RTLD_NOW | RTLD_LOCAL.
#ifndef _WIN32

#include <dlfcn.h>

#include "engine/packs/pack_library.h"

namespace orvane::detail {

// Loads a pack with its undefined symbols resolved at once, so a missing one fails here with the
// system's reason; a missing manifest export instead leaves `manifest` null beside an empty text.
std::string openPackLibrary(const std::string& path, PackManifestFunction& manifest) {
    manifest = nullptr;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        return "cannot load " + path + ": " + (reason ? reason : "unknown error");
    }
    manifest = reinterpret_cast<PackManifestFunction>(dlsym(library, "orvane_pack_manifest"));
    return {};
}

}  // namespace orvane::detail

#endif
