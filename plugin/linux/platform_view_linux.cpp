// The view-independent services of the Linux view: the file manager through
// xdg-open (its own process, arguments as a list, never a shell) and the
// language of the locale variables.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "plugin/view/platform_view.h"

extern char** environ;

namespace orvane::gui {

void PlatformView::revealFolder(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    std::string program = "xdg-open";
    std::string argument = path;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return;
    // Reaped in the background so that the host's main thread never waits.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

std::string PlatformView::language() {
    // The first set variable decides, as the C library's message lookup does.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        const std::string code(value, std::min<size_t>(2, std::char_traits<char>::length(value)));
        return code == "C" || code == "PO" ? std::string("en") : code;
    }
    return "en";
}

}  // namespace orvane::gui
