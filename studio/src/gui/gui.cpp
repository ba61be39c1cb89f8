/*
 * Wraps a GUI handle in an owner that can be moved but not copied, and passes C++ texts to the C
 * interface. Texts given to the generators and the font folder go through c_text first, and one it
 * refuses stops the call before the C interface is reached. The generators work from the project
 * text alone and need no GUI.
 */
#include "studio/src/gui/gui.h"

#include <utility>

#include "studio/src/engine/text.h"
#include "studio/src/folders/path_text.h"

namespace orvane_studio::gui {

using engine::c_text;
using engine::take_string;

std::optional<Gui> Gui::create(ov_engine* engine) {
    ov_gui* handle = ov_gui_create(engine);
    if (!handle) return std::nullopt;
    return Gui(handle);
}

// The source is left with null, so two objects never destroy the same handle.
Gui::Gui(Gui&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Gui& Gui::operator=(Gui&& other) noexcept {
    // Without this test a move onto itself would destroy the handle it then keeps.
    if (this != &other) {
        ov_gui_destroy(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

Gui::~Gui() { ov_gui_destroy(handle_); }

std::optional<std::string> Gui::load(std::string_view json, std::string_view folder) {
    return engine::load_texts(json, folder, [&](const char* jsonText, const char* folderText) {
        return ov_gui_load(handle_, jsonText, folderText);
    });
}

// A path that c_text refuses is skipped without an error, and the folder is then not allowed.
void Gui::allow_font_folder(const std::filesystem::path& folder) {
    if (const auto text = c_text(display_path(folder)))
        ov_gui_allow_font_folder(handle_, text->c_str());
}

std::optional<std::string> control_cell(std::string_view json, std::string_view folder,
                                        std::string_view id, float cell_width) {
    // These locals own the C texts, so the pointers passed below stay valid for the whole call.
    const auto jsonText = c_text(json), folderText = c_text(folder), idText = c_text(id);
    if (!jsonText || !folderText || !idText) return std::nullopt;
    return take_string(
        ov_gui_control_cell(jsonText->c_str(), folderText->c_str(), idText->c_str(), cell_width));
}

std::optional<std::string> default_layout(std::string_view json, std::string_view folder) {
    const auto jsonText = c_text(json), folderText = c_text(folder);
    if (!jsonText || !folderText) return std::nullopt;
    return take_string(ov_gui_default_layout(jsonText->c_str(), folderText->c_str()));
}

}  // namespace orvane_studio::gui
