/*
 * Makes the preview on first use and turns the C calls on its GUI into the records answered to the
 * page. gui_mouse reaches the preview through with_preview, which takes the locks and calls
 * ensure_preview. gui_info takes no lock, so callers that share the GUI must hold them already.
 */
#include "studio/src/gui/preview.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "studio/src/engine/text.h"
#include "studio/src/records/record_json.h"

namespace orvane_studio {
namespace {

// A text of the C interface parsed as JSON; null for none or unreadable text.
nlohmann::json json_or_null(const std::optional<std::string>& text) {
    // With exceptions switched off, parse marks bad text as discarded instead of throwing.
    if (!text) return nullptr;
    nlohmann::json value = nlohmann::json::parse(*text, nullptr, false);
    return value.is_discarded() ? nlohmann::json(nullptr) : value;
}

}  // namespace

Preview* ensure_preview(EngineState& state, std::optional<Preview>& slot) {
    if (slot) return &*slot;
    // Declared before `made`, so that on each way out the GUI is destroyed before the engine it
    // refers to.
    std::unique_ptr<engine::Engine> own;
    ov_engine* on = nullptr;
    if (state.audio) {
        on = state.audio->shared->engine;
    } else {
        own = std::make_unique<engine::Engine>();
        on = own->handle();
    }
    std::optional<gui::Gui> made = gui::Gui::create(on);
    if (!made) return nullptr;
    // Moving the unique_ptr leaves the engine at its address, so the GUI's reference to it stays
    // valid.
    slot.emplace(Preview{std::move(own), std::move(*made), 0, 0, std::chrono::steady_clock::now()});
    return &*slot;
}

GuiInfo gui_info(ov_gui* gui, std::optional<std::string> error) {
    ov_gui_tick(gui, 0.0);
    GuiInfo info;
    info.error = std::move(error);
    ov_gui_design_size(gui, &info.size[0], &info.size[1]);
    const std::optional<std::string> boxes = engine::take_string(ov_gui_layer_boxes(gui));
    // Written through without a parsed copy: a big layout's outlines answer every layer move.
    info.boxes = boxes ? rewrite_record(*boxes) : "[]";
    return info;
}

MouseReply gui_mouse(EngineState& state, PreviewSlot& slot, const MouseEvent& event) {
    std::optional<MouseReply> reply = with_preview(state, slot, [&](Preview& preview) {
        ov_gui* gui = preview.gui.handle();
        ov_gui_mouse(gui, event.kind, event.modifiers, event.clicks, event.x, event.y,
                     event.wheel_delta);
        MouseReply r;
        r.cursor = ov_gui_cursor(gui, event.x, event.y);
        // Taken under the same locks as the event, so no other thread's event can come between the
        // two.
        nlohmann::json request = json_or_null(engine::take_string(ov_gui_take_request(gui)));
        if (!request.is_null()) r.request = std::move(request);
        return r;
    });
    // When no preview can be made, the page gets a default reply and no error.
    return reply.value_or(MouseReply{});
}

}  // namespace orvane_studio
