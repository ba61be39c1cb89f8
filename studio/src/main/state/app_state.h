// The one application state that every command reaches: the live engine with
// its audio output, the GUI preview, the plug-in link and the open project as
// DAW follow sees it. Made once at start-up and never destroyed while the
// process runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "studio/cabi/orvane_cabi.h"
#include "studio/src/audio/backend.h"
#include "studio/src/engine/live.h"
#include "studio/src/gui/preview.h"
#include "studio/src/main/state/session.h"
#include "studio/src/remote/remote.h"

namespace orvane_studio {

// Lock order of the whole studio: the audio lock, the meter-slot cache (or the
// preview), `followed_project`, the plug-in clients.
struct AppState {
    // The audio output with the live engine, or its start error; the meter-slot cache.
    EngineState engine;
    // The output system that audio started on (and lists devices without audio).
    std::shared_ptr<audio::Backend> audio_backend;
    // The plug-in link, present also when the socket could not be served.
    std::shared_ptr<remote::Remote> remote;
    PreviewSlot preview;
    // The folder of the project the engine last took: a project of another
    // folder starts at its own start values. Used by the project commands on
    // the event-loop thread only.
    std::string loaded_folder;
    struct {
        std::mutex lock;
        Session session;
    } followed_project;

    // Resets the open project to the project text `json`; text that is not
    // JSON changes nothing.
    void set_session(std::string_view json);
    // Compares the followed parameters of `engine` with the last comparison
    // and, while DAW follow is on, sends the changes as "set" lines to the
    // plug-ins of the open product. Call with no other lock of the state held.
    void follow_controls(ov_engine* engine);
    // The same with the current values read by `read` from the followed ids.
    void follow_values(
        const std::function<std::vector<double>(const std::vector<std::string>& ids)>& read);
    // Drops the plug-ins that went away and counts those of the open product.
    std::uint64_t followers();
};

}  // namespace orvane_studio
