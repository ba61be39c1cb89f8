// The Windows view behind the platform seam, and its view-independent services:
// a folder shown in the file manager through the shell's "open" verb, and the
// user's language from the default locale.
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <filesystem>
#include <system_error>

#include "engine/project/file_read.h"
#include "plugin/view/platform_view.h"
#include "plugin/win/win_view.h"

namespace orvane::gui {

// The Windows view runs on its own thread timer: it watches no descriptors.
std::unique_ptr<PlatformView> PlatformView::create(Gui& gui, FdHooks) { return makeWinView(gui); }

void PlatformView::revealFolder(const std::string& path) {
    if (path.empty()) return;
    std::filesystem::path folder;
    try {
        folder = pathFromUtf8(path);
    } catch (const std::exception&) {  // invalid UTF-8
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A folder path, never a command: "open" on a folder shows it. Failures
    // are not the host's concern.
    ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::string PlatformView::language() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) <= 0) return "en";
    const std::string text = utf8FromPath(std::filesystem::path(name));
    return text.substr(0, 2);
}

}  // namespace orvane::gui
