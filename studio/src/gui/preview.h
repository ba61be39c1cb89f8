// The GUI preview of the page: one GUI, on the live engine when audio runs,
// else on a private engine of its own, made when a GUI command first needs it
// and kept for the rest of the run; and the answers the GUI commands build
// from it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "studio/src/engine/engine.h"
#include "studio/src/engine/live.h"
#include "studio/src/gui/gui.h"
#include "studio/src/records/records.h"

namespace orvane_studio {

struct Preview {
    // Present only when the preview was made without audio. Declared before
    // the GUI so that the GUI, which refers to it, is destroyed first.
    std::unique_ptr<engine::Engine> own_engine;
    gui::Gui gui;
    // Size of the last frame rendered for the page; 0 x 0 after a GUI load.
    std::uint32_t last_width = 0;
    std::uint32_t last_height = 0;
    // When the GUI was last advanced.
    std::chrono::steady_clock::time_point last_tick;
    // The serial of the last frame answered to the page; 0 before the first.
    std::uint32_t frame_serial = 0;
};

// The preview of the application state: empty until first needed. Lock order:
// the audio lock (when audio exists) first, then `lock`.
struct PreviewSlot {
    std::mutex lock;
    std::optional<Preview> preview;
    // The clock that paces the preview's animations; tests put their own.
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

// The preview in `slot`, made first when there is none: on the live engine
// when audio exists, else on a new private engine. The caller holds the audio
// lock (when audio exists) and the preview lock. Null only when the renderer
// cannot start; the slot then stays empty and the next call tries again.
Preview* ensure_preview(EngineState& state, std::optional<Preview>& slot);

// Runs `work(preview)` with the audio lock (when audio exists) and the
// preview lock held, on the preview made when missing; none when no preview
// can be made. The locks are released before this returns, so what follows
// (DAW follow) runs without them.
template <typename Work>
auto with_preview(EngineState& state, PreviewSlot& slot, Work&& work)
    -> std::optional<std::invoke_result_t<Work&, Preview&>> {
    std::unique_lock<std::mutex> audio;
    if (state.audio) audio = std::unique_lock<std::mutex>(state.audio->lock);
    const std::lock_guard<std::mutex> preview(slot.lock);
    Preview* p = ensure_preview(state, slot.preview);
    if (!p) return std::nullopt;
    return work(*p);
}

// The GUI's design size and layer boxes with `error`, after a tick of 0 s so
// that bindings show the current values.
GuiInfo gui_info(ov_gui* gui, std::optional<std::string> error);

// One mouse event of the page, in design coordinates.
struct MouseEvent {
    int kind = 0;  // 0 down, 1 drag, 2 up, 3 move, 4 wheel
    float x = 0.0f;
    float y = 0.0f;
    int modifiers = 0;  // bit 0 shift, bit 1 option, bit 2 command
    int clicks = 0;
    float wheel_delta = 0.0f;
};

// Hands the event to the preview under the audio and preview locks and answers
// the cursor at the point and the request (menu) the event raised, or null.
MouseReply gui_mouse(EngineState& state, PreviewSlot& slot, const MouseEvent& event);

}  // namespace orvane_studio
