// The Windows shells' folders. Paths are UTF-8 text with "/" between folders;
// they become UTF-16 only at system calls. An unset environment variable
// stands for "." (the host's working folder). Nothing here creates a folder
// except the extraction of the payload.
#pragma once

#include <string>

#include "plugin/folders.h"

namespace orvane::plugin {

// Also here, from plugin/folders.h:
// - modulePath(): the full path of the shell DLL itself (the module holding
//   this code), at any length;
// - userDataDir(): %APPDATA%/Orvane, the parent of "Logs" and "LiveLink";
// - bundledProjectDir(): projectDirFor(modulePath(), payloadCacheDir()).

// %LOCALAPPDATA%/Orvane/Bundles: where payloads are unpacked.
std::string payloadCacheDir();

// %USERPROFILE%/Documents/<vendor>/<product>/Presets, the one user-preset
// folder; `vendor` and `product` are already file-name safe.
std::string userPresetDir(const std::string& vendor, const std::string& product);

}  // namespace orvane::plugin
