// The GUI half of the C interface: a GUI handle is the studio's EngineHost
// followed by the renderer built on it; each function converts its arguments,
// calls the renderer and converts the result; exceptions stop here.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "gui/gui.h"
#include "studio/cabi/c_text.h"
#include "studio/cabi/engine_host.h"
#include "studio/cabi/mouse_event.h"
#include "studio/cabi/orvane_cabi.h"
#include "studio/cabi/project_text.h"

// The host is built first and destroyed last: the renderer keeps a reference
// to it for its whole life.
struct ov_gui {
    explicit ov_gui(orvane::Engine& engine) : host(engine), gui(host) {}

    orvane_studio::cabi::EngineHost host;
    orvane::gui::Gui gui;
};

namespace {

using orvane_studio::cabi::copy_text;
using orvane_studio::cabi::error_text_of;
using orvane_studio::cabi::project_from_text;

// Texts written by this half: compact, object members in ascending key order
// (std::map), floats widened to doubles.
using SortedJson = nlohmann::json;

std::string written(const SortedJson& json) {
    return json.dump(-1, ' ', false, SortedJson::error_handler_t::replace);
}

// The boxes as `written` writes their array of {"path", "quad", "visible"},
// each value written by it, without building the array first: a big layout
// answers every layer move with them.
std::string boxesText(const std::vector<orvane::gui::Gui::LayerBox>& boxes) {
    std::string out = "[";
    for (const auto& box : boxes) {
        if (out.size() > 1) out += ',';
        out += R"({"path":)";
        out += written(box.path);
        out += R"(,"quad":[)";
        for (std::size_t i = 0; i < std::size(box.quad); ++i) {
            if (i > 0) out += ',';
            out += written(static_cast<double>(box.quad[i]));
        }
        out += R"(],"visible":)";
        out += box.visible ? "true" : "false";
        out += '}';
    }
    out += ']';
    return out;
}

// Lays the layers out where they now stand, without letting time pass: what
// was loaded or moved shows in the boxes, the hit tests and the next frame
// at once, not only after the caller's next tick.
void place(orvane::gui::Gui& gui) { gui.tick(0.0); }

// A layout generator's JSON as a returned text; null for every failure.
template <typename Generate>
char* generated(Generate&& generate) noexcept {
    try {
        return copy_text(written(generate()));
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

extern "C" {

ov_gui* ov_gui_create(ov_engine* engine) {
    try {
        auto* handle = new ov_gui(*ov_engine_cpp(engine));
        handle->gui.setRgbaOutput(true);
        return handle;
    } catch (...) {
        return nullptr;  // the renderer could not start; nothing is left behind
    }
}

void ov_gui_destroy(ov_gui* gui) { delete gui; }

char* ov_gui_load(ov_gui* gui, const char* project_json, const char* base_folder) {
    return error_text_of([&] {
        const orvane::Project project = project_from_text(project_json, base_folder);
        gui->host.replacePresets(project.presets);
        gui->gui.load(project);
        place(gui->gui);
    });
}

void ov_gui_allow_font_folder(ov_gui* gui, const char* folder) {
    try {
        gui->gui.allowFontFolder(folder ? folder : "");
    } catch (...) {
        // A folder that cannot be copied allows nothing new.
    }
}

void ov_gui_design_size(ov_gui* gui, float* width, float* height) {
    *width = gui->gui.designWidth();
    *height = gui->gui.designHeight();
}

bool ov_gui_tick(ov_gui* gui, double seconds) {
    try {
        return gui->gui.tick(seconds);
    } catch (...) {
        return true;  // draw again: the tick did not finish
    }
}

const uint8_t* ov_gui_render(ov_gui* gui, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    try {
        return reinterpret_cast<const uint8_t*>(gui->gui.render(width, height));
    } catch (...) {
        return nullptr;
    }
}

int ov_gui_changed_areas(ov_gui* gui, int32_t* boxes, int capacity) {
    try {
        const std::vector<orvane::gui::Gui::PixelBox> changed = gui->gui.changedAreas();
        const int count = static_cast<int>(changed.size());
        for (int i = 0; i < count && i < capacity; ++i) {
            const orvane::gui::Gui::PixelBox& box = changed[static_cast<std::size_t>(i)];
            boxes[4 * i] = box.x;
            boxes[4 * i + 1] = box.y;
            boxes[4 * i + 2] = box.w;
            boxes[4 * i + 3] = box.h;
        }
        return count;
    } catch (...) {
        return -1;
    }
}

void ov_gui_mouse(ov_gui* gui, int kind, int modifiers, int clicks, float x, float y,
                  float wheel_delta) {
    try {
        orvane_studio::cabi::dispatch_mouse(gui->gui, kind, modifiers, clicks, x, y, wheel_delta);
    } catch (...) {
        // The event is lost; the GUI stays as the renderer left it.
    }
}

int ov_gui_cursor(ov_gui* gui, float x, float y) {
    try {
        return gui->gui.cursorAt(x, y);
    } catch (...) {
        return 0;
    }
}

char* ov_gui_take_request(ov_gui* gui) {
    try {
        std::optional<std::string> request = gui->host.takeRequest();
        return request ? copy_text(*request) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

void ov_gui_preset_load(ov_gui* gui, int index) { gui->host.load(index); }

char* ov_gui_layer_boxes(ov_gui* gui) {
    try {
        return copy_text(boxesText(gui->gui.layerBoxes()));
    } catch (...) {
        return nullptr;
    }
}

bool ov_gui_move_layer(ov_gui* gui, const char* path, float x, float y) {
    try {
        if (!gui->gui.moveLayer(path, x, y)) return false;
        place(gui->gui);
        return true;
    } catch (...) {
        return false;
    }
}

bool ov_gui_image_size(const char* path, float* width, float* height) {
    try {
        float w = 0.0f, h = 0.0f;
        if (!orvane::gui::Gui::imageSize(path, w, h)) return false;
        *width = w;
        *height = h;
        return true;
    } catch (...) {
        return false;
    }
}

char* ov_gui_control_cell(const char* project_json, const char* base_folder, const char* param_id,
                          float cell_width) {
    try {
        const orvane::Project project = project_from_text(project_json, base_folder);
        const orvane::ParameterSpec* spec = project.findParameter(param_id);
        if (!spec) return nullptr;
        return generated([&] { return orvane::gui::Gui::controlCell(*spec, cell_width); });
    } catch (...) {
        return nullptr;
    }
}

char* ov_gui_default_layout(const char* project_json, const char* base_folder) {
    return generated([&] {
        return orvane::gui::Gui::defaultLayout(project_from_text(project_json, base_folder));
    });
}

}  // extern "C"
