// The owner of one GUI handle of the C interface, and the layout generators
// of the page's GUI designer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "studio/cabi/orvane_cabi.h"

namespace orvane_studio::gui {

class Gui {
public:
    // A GUI on `engine`, which must outlive it; none when the renderer cannot
    // start.
    static std::optional<Gui> create(ov_engine* engine);

    Gui(Gui&& other) noexcept;
    Gui& operator=(Gui&& other) noexcept;
    // Destroys the handle.
    ~Gui();

    // Loads the project text's layout and presets for the project folder:
    // none, or the error text (the NUL-byte rule as Engine::load).
    std::optional<std::string> load(std::string_view json, std::string_view folder);

    // Font files inside `folder` may be named by absolute path (the font cache of the preview).
    void allow_font_folder(const std::filesystem::path& folder);

    ov_gui* handle() const { return handle_; }

private:
    explicit Gui(ov_gui* handle) : handle_(handle) {}
    ov_gui* handle_;
};

// The layout JSON text of one control cell of `cell_width` for parameter `id`;
// none for an unknown id, an invalid project or a text with a NUL byte.
std::optional<std::string> control_cell(std::string_view json, std::string_view folder,
                                        std::string_view id, float cell_width);
// The generated default layout of the project as JSON text; none on any error.
std::optional<std::string> default_layout(std::string_view json, std::string_view folder);

}  // namespace orvane_studio::gui
