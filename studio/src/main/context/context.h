// The application context that start-up hands to the shell: the studio's
// identity, its one window and the page it shows, the updater's settings and
// the facilities the page may use directly.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "studio/src/main/context/page_table.h"

namespace orvane_studio {

struct WindowConfig {
    std::string label = "main";
    std::string title = "Orvane Studio";
    int width = 1360;
    int height = 860;
    int min_width = 1080;
    int min_height = 680;
    std::string page = "/index.html";
    // The page's own background: the window and the web view show it until the page draws.
    std::string background = "#1c1e22";
};

// The update endpoint and the key that update packages are checked against;
// both come from the build's settings, none is built into the code.
struct UpdaterSettings {
    std::string endpoint;
    std::string public_key;
};

struct Context {
    std::string product_name;
    std::string version;
    std::string identifier;
    WindowConfig window;
    UpdaterSettings updater;
    // The window's icon: 32 x 32 straight-alpha RGBA bytes (window_icon.h).
    std::span<const unsigned char> icon;
    // The facilities the page calls directly, besides the commands.
    std::vector<std::string> permissions;
    // The content security policy every page file is sent with.
    std::string policy;
    // The page's files by request path.
    std::function<std::optional<PageAnswer>(std::string_view path)> page;
};

namespace main {

// The update endpoint and key that the build configured.
UpdaterSettings updater_settings();

// The studio's context with the page embedded at build time. Throws when the
// embedded page has no index.html.
Context inner();

// The same with the page read from the folder `page_dir` instead (for page
// development through the loopback adapter). Throws when the folder cannot be
// read or has no index.html.
Context inner_from(const std::filesystem::path& page_dir);

}  // namespace main
}  // namespace orvane_studio
