// Pack libraries on Windows: LoadLibraryW on the UTF-16 form of the path.
#ifdef _WIN32

#include <windows.h>

#include "engine/packs/last_error_text.h"
#include "engine/packs/pack_library.h"

namespace orvane::detail {
namespace {

// UTF-8 to UTF-16; false (with the system error set) when the text is not UTF-8.
bool widen(const std::string& text, std::wstring& out) {
    out.clear();
    if (text.empty()) return true;
    int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                   static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) return false;
    out.resize(static_cast<size_t>(size));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                               static_cast<int>(text.size()), out.data(), size) == size;
}

}  // namespace

std::string openPackLibrary(const std::string& path, PackManifestFunction& manifest) {
    manifest = nullptr;
    std::wstring widePath;
    HMODULE library = widen(path, widePath) ? LoadLibraryW(widePath.c_str()) : nullptr;
    if (!library) {
        const std::string reason = lastErrorText();  // before anything else can touch it
        return "cannot load " + path + ": " + reason;
    }
    manifest = reinterpret_cast<PackManifestFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, "orvane_pack_manifest")));
    return {};
}

}  // namespace orvane::detail

#endif
