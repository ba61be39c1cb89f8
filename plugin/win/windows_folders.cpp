// Windows folders of the shell. Built only for Windows.
#include "plugin/win/windows_folders.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

#include "engine/project/file_read.h"
#include "plugin/presets/preset_store.h"
#include "plugin/product/path_text.h"
#include "plugin/product/payload.h"

namespace orvane::plugin {

namespace fs = std::filesystem;

namespace {

// An environment variable as a path; unset or empty stands for ".".
fs::path environmentFolder(const wchar_t* name) {
    std::wstring value(256, L'\0');
    for (;;) {
        const DWORD length =
            GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) return fs::path(L".");
        if (length < value.size()) {
            value.resize(length);
            return fs::path(value);
        }
        value.resize(length);  // the size needed, with the terminating zero
    }
}

bool sameLetters(const fs::path& name, const wchar_t* expected) {
    return CompareStringOrdinal(name.c_str(), -1, expected, -1, TRUE) == CSTR_EQUAL;
}

// X.vst3/Contents/x86_64-win/X.vst3: the layout of a VST3 bundle.
bool inVst3Bundle(const fs::path& module) {
    const fs::path platform = module.parent_path();
    return sameLetters(platform.filename(), L"x86_64-win") &&
           sameLetters(platform.parent_path().filename(), L"Contents");
}

}  // namespace

std::string modulePath() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(reinterpret_cast<const void*>(&modulePath)), &self)) {
        return {};
    }
    // A buffer that is too small gets the path cut, with its full size as the
    // answer: grow until it fits (paths reach 32767 units).
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return pathText(fs::path(path));
        }
        if (path.size() > 65536) return {};
        path.resize(path.size() * 2);
    }
}

std::string userDataDir() { return pathText(environmentFolder(L"APPDATA") / L"Orvane"); }

std::string payloadCacheDir() {
    return pathText(environmentFolder(L"LOCALAPPDATA") / L"Orvane" / L"Bundles");
}

std::string userPresetDir(const std::string& vendor, const std::string& product) {
    const fs::path folder = environmentFolder(L"USERPROFILE") / L"Documents" /
                            pathFromUtf8(vendor) / pathFromUtf8(product) / L"Presets";
    return pathText(folder);
}

std::string projectDirForDll(const std::string& module, const std::string& cacheDir) {
    // Only a VST3 bundle's DLL has a Resources folder; the CLAP shell has none.
    return projectDirFor(module, cacheDir, inVst3Bundle(pathFromUtf8(module)));
}

std::string bundledProjectDir() { return projectDirForDll(modulePath(), payloadCacheDir()); }

void PresetStore::setUserDir(const std::string& vendor, const std::string& product) {
    setUserDirs({userPresetDir(fileSafe(vendor), fileSafe(product))});
}

}  // namespace orvane::plugin
