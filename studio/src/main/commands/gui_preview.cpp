// The commands of the page's GUI designer and its "try" mode: the GUI preview
// (load, frames, mouse, boxes, layer moves, presets) and the layout helpers
// that touch no state (control cells, the default layout, picture sizes).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/project/project_files.h"
#include "studio/src/engine/text.h"
#include "studio/src/folders/path_text.h"
#include "studio/src/fonts/cache.h"
#include "studio/src/gui/frame_patch.h"
#include "studio/src/gui/gui.h"
#include "studio/src/gui/preview.h"
#include "studio/src/main/commands/commands.h"
#include "studio/src/main/state/app_state.h"

namespace orvane_studio {

double frame_step(std::chrono::steady_clock::time_point last,
                  std::chrono::steady_clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - last).count();
    return std::clamp(seconds, 0.0, kLargestFrameStep);
}

namespace {

using Json = nlohmann::json;

constexpr float kControlCellWidth = 104.0f;
constexpr std::int32_t kLargestFrameSide = 8192;

// A JSON text of the C interface as the answer; null for none or text that does not parse.
Reply json_or_null(const std::optional<std::string>& text) {
    if (!text) return Reply::null();
    Json value = Json::parse(*text, nullptr, false);
    return value.is_discarded() ? Reply::null() : Reply::value(value);
}

// Runs `work` on the preview under its locks; the renderer not starting rejects the call.
template <typename Work>
auto on_preview(App& app, Work&& work) {
    auto done = with_preview(app.state->engine, app.state->preview, std::forward<Work>(work));
    if (!done) throw std::runtime_error("the interface could not be drawn");
    return std::move(*done);
}

// DAW follow after a GUI edit: only the live engine is followed.
void follow(App& app) {
    if (app.state->engine.audio)
        app.state->follow_controls(app.state->engine.audio->shared->engine);
}

Reply gui_load(const Args& args, App& app) {
    const std::string& dir = args.text("dir");
    const std::string& json = args.text("json");
    GuiInfo info = on_preview(app, [&](Preview& preview) {
        std::optional<std::string> refused;
        if (preview.own_engine) refused = preview.own_engine->load(json, dir);
        // The page previews catalogue fonts from the cache before one is kept in the project.
        preview.gui.allow_font_folder(fonts::cache_dir());
        std::optional<std::string> error = preview.gui.load(json, dir);
        // A look that cannot load without the graph the engine refused fails
        // for the graph's reason; the engine's error alone is the page's banner.
        if (error && refused) error = refused;
        preview.last_width = 0;
        preview.last_height = 0;
        return gui_info(preview.gui.handle(), std::move(error));
    });
    return Reply::json(info.to_json());
}

// The serial of the frame after `serial`; 0 names no frame.
std::uint32_t next_serial(std::uint32_t serial) { return serial == UINT32_MAX ? 1 : serial + 1; }

// Without "since" the answer is the whole frame's RGBA bytes, or nothing when
// nothing changed. With "since", the serial of the frame the page shows (0 for
// none), the answer is a patch (studio/src/gui/frame_patch.h): what changed
// since that frame when it is the last one answered, at the same size and not
// forced; else the whole frame as one area; nothing when nothing changed.
Reply gui_frame(const Args& args, App& app) {
    const std::int32_t w = std::clamp(args.int32("w"), 1, kLargestFrameSide);
    const std::int32_t h = std::clamp(args.int32("h"), 1, kLargestFrameSide);
    const bool force = args.boolean("force");
    const std::optional<std::uint32_t> since = args.optional<std::uint32_t>("since");
    PreviewSlot& slot = app.state->preview;
    Bytes pixels = on_preview(app, [&](Preview& preview) {
        const auto now = slot.now();
        const double step = frame_step(preview.last_tick, now);
        preview.last_tick = now;
        ov_gui* const gui = preview.gui.handle();
        const bool changed = ov_gui_tick(gui, step);
        const auto width = static_cast<std::uint32_t>(w);
        const auto height = static_cast<std::uint32_t>(h);
        const bool same_size = width == preview.last_width && height == preview.last_height;
        const bool shown = !since || *since == preview.frame_serial;
        if (!changed && !force && same_size && shown) return Bytes();
        preview.last_width = width;
        preview.last_height = height;
        const std::uint8_t* drawn = ov_gui_render(gui, w, h);
        if (!drawn) {
            // Nothing was answered: the next frame is drawn whole.
            preview.last_width = 0;
            preview.last_height = 0;
            return Bytes();
        }
        if (!since) {
            preview.frame_serial = next_serial(preview.frame_serial);
            return Bytes(drawn, drawn + std::size_t{width} * height * 4);
        }
        const bool patch = shown && same_size && !force && preview.frame_serial != 0;
        const std::vector<gui::FrameArea> areas =
            patch ? gui::changed_areas(gui, w, h)
                  : std::vector<gui::FrameArea>{gui::FrameArea{0, 0, w, h}};
        if (areas.empty()) return Bytes();
        preview.frame_serial = next_serial(preview.frame_serial);
        return gui::frame_patch(drawn, w, preview.frame_serial, areas);
    });
    return Reply::raw(std::move(pixels));
}

Reply gui_mouse_command(const Args& args, App& app) {
    MouseEvent event;
    event.kind = args.int32("kind");
    event.x = args.float32("x");
    event.y = args.float32("y");
    event.modifiers = args.int32("mods");
    event.clicks = args.int32("clicks");
    event.wheel_delta = args.float32("delta");
    const MouseReply reply = gui_mouse(app.state->engine, app.state->preview, event);
    follow(app);
    return Reply::json(reply.to_json());
}

Reply gui_boxes(const Args&, App& app) {
    const GuiInfo info =
        on_preview(app, [](Preview& preview) { return gui_info(preview.gui.handle(), {}); });
    return Reply::json(info.to_json());
}

Reply gui_move_layer(const Args& args, App& app) {
    const std::optional<std::string> path = engine::c_text(args.text("path"));
    const float x = args.float32("x");
    const float y = args.float32("y");
    const GuiInfo info = on_preview(app, [&](Preview& preview) {
        if (path) ov_gui_move_layer(preview.gui.handle(), path->c_str(), x, y);
        return gui_info(preview.gui.handle(), {});
    });
    return Reply::json(info.to_json());
}

Reply gui_preset_load(const Args& args, App& app) {
    const std::int32_t index = args.int32("index");
    on_preview(app, [&](Preview& preview) {
        ov_gui_preset_load(preview.gui.handle(), index);
        return true;
    });
    follow(app);
    return Reply::null();
}

Reply gui_control_cell(const Args& args, App&) {
    return json_or_null(
        gui::control_cell(args.text("json"), args.text("dir"), args.text("id"), kControlCellWidth));
}

Reply gui_default_layout(const Args& args, App&) {
    return json_or_null(gui::default_layout(args.text("json"), args.text("dir")));
}

Reply asset_size(const Args& args, App&) {
    // The name comes from the project: one that leaves the project folder (absolute, "..", a
    // link) reads as a missing file, so a received project reads no other file of the machine.
    std::optional<std::string> path;
    try {
        path = engine::c_text(orvane::projectFilePath(args.text("dir"), args.text("rel"), "rel"));
    } catch (const std::exception&) {
        return Reply::null();
    }
    float width = 0.0f;
    float height = 0.0f;
    if (!path || !ov_gui_image_size(path->c_str(), &width, &height)) return Reply::null();
    return Reply::value(Json::array({width, height}));
}

}  // namespace

void add_gui_commands(CommandTable& table) {
    using T = ArgType;
    const auto sync = [&](const char* name, std::vector<ArgSpec> keys, Body body) {
        table.add({name, std::move(keys), Kind::sync, std::move(body)});
    };
    sync("gui_load", {arg("dir", T::text), arg("json", T::text)}, gui_load);
    sync("gui_frame",
         {arg("w", T::int32), arg("h", T::int32), arg("force", T::boolean),
          optional_arg("since", T::uint32)},
         gui_frame);
    sync("gui_mouse",
         {arg("kind", T::int32), arg("x", T::float32), arg("y", T::float32), arg("mods", T::int32),
          arg("clicks", T::int32), arg("delta", T::float32)},
         gui_mouse_command);
    sync("gui_boxes", {}, gui_boxes);
    sync("gui_move_layer", {arg("path", T::text), arg("x", T::float32), arg("y", T::float32)},
         gui_move_layer);
    sync("gui_preset_load", {arg("index", T::int32)}, gui_preset_load);
    sync("gui_control_cell", {arg("dir", T::text), arg("json", T::text), arg("id", T::text)},
         gui_control_cell);
    sync("gui_default_layout", {arg("dir", T::text), arg("json", T::text)}, gui_default_layout);
    sync("asset_size", {arg("dir", T::text), arg("rel", T::text)}, asset_size);
}

}  // namespace orvane_studio
