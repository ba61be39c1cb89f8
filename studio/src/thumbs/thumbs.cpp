#include "studio/src/thumbs/thumbs.h"

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

#include "studio/src/engine/engine.h"
#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/folders/user_folders.h"
#include "studio/src/gui/gui.h"
#include "studio/src/library/projects/project_files.h"
#include "studio/src/thumbs/siphash.h"

namespace orvane_studio::thumbs {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kSmallest = 16;
constexpr std::uint32_t kLargest = 2048;

fs::path thumbnails_in(const fs::path& folder) { return folder / "Orvane" / "Thumbnails"; }

// The cache folder to read and write: the user's cache folder, else the
// per-user temporary folder once it is checked to be ours alone; none when
// neither can be had (the picture is then made every time).
std::optional<fs::path> usable_cache_dir() {
    const folders::Folder folder = folders::cache_or_temp();
    if (!folder.ok()) return std::nullopt;
    return thumbnails_in(folder.path);
}

void put_le(std::string& out, FileTime value, int bytes) {
    for (int i = 0; i < bytes; ++i, value >>= 8) out.push_back(static_cast<char>(value & 0xff));
}

// The float product rounded half away from zero into an unsigned 32-bit
// value: 0 for negative values and NaN, the largest value beyond the range.
std::uint32_t to_u32(float value) {
    const float rounded = std::round(value);
    if (!(rounded > 0.0f)) return 0;
    if (rounded >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(rounded);
}

// The private engine and GUI of one render: the GUI goes first on every path.
struct Renderer {
    engine::Engine engine;
    std::optional<gui::Gui> gui;
};

std::variant<Bytes, std::string> render(std::string_view folder, const std::string& json,
                                        std::uint32_t width) {
    Renderer r;
    // A project the engine refuses still gets a picture when its look can be
    // drawn without the engine; when it cannot, the engine's error is the
    // cause, not the look's (its controls are missing because the graph is).
    const std::optional<std::string> refused = r.engine.load(json, folder);
    r.gui = gui::Gui::create(r.engine.handle());
    if (!r.gui) return std::string("the interface could not be drawn");
    if (std::optional<std::string> error = r.gui->load(json, folder))
        return refused ? *refused : *error;
    ov_gui* const gui = r.gui->handle();
    ov_gui_tick(gui, 0.0);
    float design_width = 0.0f;
    float design_height = 0.0f;
    ov_gui_design_size(gui, &design_width, &design_height);
    if (!(design_width >= 1.0f) || !(design_height >= 1.0f)) return std::string("empty interface");
    const Size size = render_size(width, design_width, design_height);
    const std::uint8_t* pixels =
        ov_gui_render(gui, static_cast<int>(size.width), static_cast<int>(size.height));
    if (!pixels) return std::string("the interface could not be drawn");
    const Bytes copy(pixels, pixels + std::size_t{size.width} * size.height * 4);
    return render_png(copy, size.width, size.height);
}

// Deletes every entry of the cache folder whose name begins with the key.
void remove_pictures_of(const fs::path& cache, const std::string& key) {
    std::error_code error;
    fs::directory_iterator entries(cache, error);
    if (error) return;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = display_path(entry.path().filename());
        if (name.compare(0, key.size(), key) == 0) fs::remove(entry.path(), error);
    }
}

void store(const fs::path& cache, const std::string& name, const Bytes& png) {
    std::error_code error;
    fs::create_directories(cache, error);
    if (error) return;
    const fs::path file = cache / name;
    const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    (void)library::write_atomic(file, bytes);
}

}  // namespace

fs::path cache_dir() {
    return thumbnails_in(folders::cache_dir().value_or(folders::user_temp_path()));
}

FileTime modified(const fs::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || status.st_mtim.tv_sec < 0) return 0;
    return static_cast<FileTime>(status.st_mtim.tv_sec) * 1000000000u +
           static_cast<FileTime>(status.st_mtim.tv_nsec);
}

std::string key_of(std::string_view folder) {
    std::string bytes(folder);
    bytes.push_back(static_cast<char>(0xff));
    return hex16(siphash13(bytes));
}

std::string cache_name(std::string_view folder, FileTime project_time, FileTime studio_time,
                       std::uint32_t width) {
    std::string stamp;
    put_le(stamp, project_time, 16);
    put_le(stamp, studio_time, 16);
    put_le(stamp, width, 4);
    return key_of(folder) + "-" + hex16(siphash13(stamp)) + ".png";
}

Size render_size(std::uint32_t requested_width, float design_width, float design_height) {
    const std::uint32_t w = std::clamp(requested_width, kSmallest, kLargest);
    std::uint32_t h = to_u32(static_cast<float>(w) * (design_height / design_width));
    if (h == 0) h = 1;
    if (h > 2 * w) h = 2 * w;
    return {w, h};
}

std::variant<Bytes, std::string> thumbnail(std::string_view folder, std::uint32_t width) {
    const fs::path dir(folder);
    if (std::optional<std::string> nul = nul_path_error(dir)) return *nul;
    const fs::path project_file = dir / "project.json";
    const FileTime studio_time = modified("/proc/self/exe");
    const std::string key = key_of(folder);
    const std::string name = cache_name(folder, modified(project_file), studio_time, width);
    const std::optional<fs::path> cache = usable_cache_dir();
    if (cache) {
        library::Result<std::string> cached = library::read_bytes(*cache / name);
        if (cached.ok()) return Bytes(cached.value().begin(), cached.value().end());
    }
    library::Result<std::string> json = library::read_text(project_file);
    if (!json.ok()) return json.error();
    std::variant<Bytes, std::string> png = render(folder, json.value(), width);
    if (cache && std::holds_alternative<Bytes>(png)) {
        remove_pictures_of(*cache, key);
        store(*cache, name, std::get<Bytes>(png));
    }
    return png;
}

}  // namespace orvane_studio::thumbs
