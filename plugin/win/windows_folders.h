// The Windows shells' folders. Paths are UTF-8 text with "/" between folders;
// they become UTF-16 only at system calls. An unset environment variable
// stands for "." (the host's working folder). Nothing here creates a folder
// except the extraction of the payload.
#pragma once

#include <string>

namespace orvane::plugin {

// The full path of the shell DLL itself (the module holding this code), at
// any length.
std::string modulePath();

// %APPDATA%/Orvane: the parent of "Logs" and "LiveLink".
std::string userDataDir();

// %LOCALAPPDATA%/Orvane/Bundles: where payloads are unpacked.
std::string payloadCacheDir();

// %USERPROFILE%/Documents/<vendor>/<product>/Presets, the one user-preset
// folder; `vendor` and `product` are already file-name safe.
std::string userPresetDir(const std::string& vendor, const std::string& product);

// The project folder of the shell DLL at `modulePath`:
// - a VST3 bundle's DLL (X.vst3/Contents/x86_64-win/X.vst3) uses the bundle's
//   X.vst3/Contents/Resources when it holds project.json;
// - otherwise the payload appended to the DLL, unpacked into `cacheDir`;
// - otherwise the bundle's Resources folder (VST3), or, for a DLL outside a
//   bundle, the DLL's own path, so that loading reports the missing project.
// A "Resources" folder near a DLL outside a VST3 bundle is never used: it is
// not the shell's.
std::string projectDirFor(const std::string& modulePath, const std::string& cacheDir);

// projectDirFor(modulePath(), payloadCacheDir()).
std::string bundledProjectDir();

}  // namespace orvane::plugin
