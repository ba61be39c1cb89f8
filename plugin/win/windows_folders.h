// The Windows shells' folders. Paths are UTF-8 text with "/" between folders;
// they become UTF-16 only at system calls. An unset environment variable
// stands for "." (the host's working folder). Nothing here creates a folder
// except the extraction of the payload.
#pragma once

#include <string>

#include "plugin/product/folders.h"

namespace orvane::plugin {

// Also here, from plugin/folders.h:
// - modulePath(): the full path of the shell DLL itself (the module holding
//   this code), at any length;
// - userDataDir(): %APPDATA%/Orvane, the parent of "Logs" and "LiveLink";
// - bundledProjectDir(): projectDirForDll(modulePath(), payloadCacheDir()).

// %LOCALAPPDATA%/Orvane/Bundles: where payloads are unpacked.
std::string payloadCacheDir();

// %USERPROFILE%/Documents/<vendor>/<product>/Presets, the one user-preset
// folder; `vendor` and `product` are already file-name safe.
std::string userPresetDir(const std::string& vendor, const std::string& product);

// The project folder of the shell DLL at `module`:
// - a VST3 bundle's DLL (X.vst3/Contents/x86_64-win/X.vst3) uses the bundle's
//   X.vst3/Contents/Resources when it holds project.json, else its payload,
//   else that Resources folder (whose load reports the missing project);
// - any other DLL uses its payload, else its own path. A "Resources" folder
//   near a DLL outside a VST3 bundle is never used: it is not the shell's.
std::string projectDirForDll(const std::string& module, const std::string& cacheDir);

}  // namespace orvane::plugin
