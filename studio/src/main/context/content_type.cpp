/*
 * Finds the extension in the last segment of a path and looks it up in a fixed table, with a
 * general binary type as the fallback.
 */
#include "studio/src/main/context/content_type.h"

#include <array>
#include <utility>

namespace orvane_studio {

std::string content_type(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".wasm", "application/wasm"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: in "/a.b/file" the dot is at 2 and the
    // slash at 4, so there is no extension.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        // Keeps the dot, as the table does: "/app.min.js" gives ".js". The match is exact, so
        // ".PNG" gets the fallback.
        const std::string_view extension = path.substr(dot);
        for (const auto& [ext, type] : kTypes)
            if (ext == extension) return std::string(type);
    }
    return "application/octet-stream";
}

}  // namespace orvane_studio
