// Pictures of projects for the page's project browser: the project's GUI
// rendered off-screen at a requested width, as a PNG file kept in a cache
// folder and answered from there while the project and the studio are
// unchanged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "studio/src/thumbs/png.h"

namespace orvane_studio::thumbs {

// Nanoseconds since 1970 of a file's modification time.
using FileTime = unsigned __int128;

// "Orvane/Thumbnails" in the user's cache folder, else in the per-user
// temporary folder. Creates nothing.
std::filesystem::path cache_dir();

// The file's modification time; 0 when it cannot be read or lies before 1970.
FileTime modified(const std::filesystem::path& file);

// The cache file's name for the project folder text at the requested width:
// key + "-" + stamp + ".png", each 16 hexadecimal digits. The key hashes the
// folder text as given, so "/p/x" and "/p/x/" differ; the stamp hashes the
// times of project.json and of the running studio and the width.
std::string key_of(std::string_view folder);
std::string cache_name(std::string_view folder, FileTime project_time, FileTime studio_time,
                       std::uint32_t width);

// The picture's size for a design of design_width x design_height at the
// requested width: the width kept within 16..2048, the height in proportion,
// at least 1 and at most twice the width.
struct Size {
    std::uint32_t width;
    std::uint32_t height;
};
Size render_size(std::uint32_t requested_width, float design_width, float design_height);

// The PNG bytes of the project's picture at `width`, from the cache when the
// project and the studio are unchanged since it was made, else rendered on an
// engine and a GUI of its own and cached (failures of the cache are not
// reported). Errors: the read error of project.json, the GUI's load error,
// "empty interface", "the interface could not be drawn", the encoder's text,
// and the system's "Invalid argument (os error 22)" for a folder holding a
// NUL byte.
std::variant<Bytes, std::string> thumbnail(std::string_view folder, std::uint32_t width);

}  // namespace orvane_studio::thumbs
