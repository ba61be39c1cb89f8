// Opening a pack library: one back end per platform (pack_library_posix.cpp,
// pack_library_win.cpp). Libraries are never closed.
#pragma once

#include <string>

#include "engine/packs/packs.h"

namespace orvane::detail {

// Opens the library at `path` (UTF-8) and looks up "orvane_pack_manifest".
// Returns "cannot load " + path + ": " + the system's reason when the library
// cannot be opened; otherwise an empty text, with `manifest` set to the exported
// function, or null when the library does not export it.
std::string openPackLibrary(const std::string& path, PackManifestFunction& manifest);

}  // namespace orvane::detail
