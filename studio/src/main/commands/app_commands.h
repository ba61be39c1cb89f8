// The application commands: the caches' size and clearing, DAW follow, the
// menu's language and the system's, opening a link in the browser, showing a
// folder, and the page's own log lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "studio/src/main/core/table.h"

namespace orvane_studio {

// The font cache and the thumbnail cache: "Orvane/GoogleFonts" and
// "Orvane/Thumbnails" in the user's cache folder, else in the per-user
// temporary folder. Creates nothing.
std::pair<std::filesystem::path, std::filesystem::path> caches();

// The bytes under `folder`, links counted with their own size and never
// followed; what cannot be listed or examined counts 0.
std::uint64_t dir_size(const std::filesystem::path& folder);

// The URL prefixes that open_link accepts, from the build's settings.
const std::vector<std::string>& allowed_link_prefixes();

// Whether open_link opens `url`: it begins with an allowed prefix and holds no
// white space and no double quote.
bool is_allowed_link(std::string_view url, const std::vector<std::string>& prefixes);

// Starts `program` (looked up in PATH) with the one argument `argument` and the
// studio's standard streams, without waiting for it; a thread of its own
// reaps it when it ends. None, or the system's error text.
std::optional<std::string> start_tool(const std::string& program, const std::string& argument);

// What the application commands reach outside the core.
struct AppServices {
    // Builds the menu for a language code and installs it: none, or the
    // error's text. Without a menu (the loopback adapter) nothing is installed.
    std::function<std::optional<std::string>(const std::string& lang)> install_menu;
    // The tool that opens a link or shows a folder.
    std::string open_tool = "xdg-open";
    std::vector<std::string> link_prefixes = allowed_link_prefixes();
};

// The error of open_link for a URL outside the allow-list.
inline constexpr std::string_view kNotOurPage = "not a Orvane page";

// Adds the eight application commands.
void add_app_commands(CommandTable& table, std::shared_ptr<AppServices> services);

}  // namespace orvane_studio
