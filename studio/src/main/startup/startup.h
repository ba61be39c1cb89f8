// The studio's start-up: audio and MIDI, the shared state, the plug-in link,
// the command core, the context built on a thread of its own, then the
// shell's event loop. The process ends inside it and never tears down.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "studio/src/audio/backend.h"
#include "studio/src/main/commands/account_services.h"
#include "studio/src/main/commands/online.h"
#include "studio/src/main/context/context.h"
#include "studio/src/main/startup/shell.h"
#include "studio/src/main/state/app_state.h"
#include "studio/src/updater/updater.h"

namespace orvane_studio {

// The exit status when building the context fails.
inline constexpr int kContextFailed = 101;

// The stack size of the thread that builds the context.
inline constexpr std::size_t kContextStack = 8 * 1024 * 1024;

struct Startup {
    // Builds the application context; main::inner for the studio.
    std::function<Context()> inner = main::inner;
    // The online services.
    std::function<std::shared_ptr<OnlineServices>(std::shared_ptr<updater::Pending>)> online =
        studio_online_services;
    // The audio output system; RtAudio when null.
    std::shared_ptr<audio::Backend> audio_backend;
    // A test build's update key (the base64 of a minisign public-key file)
    // in place of the configured one; empty keeps the configured key.
    std::string update_key;
};

// What steps 1 to 5 of start-up make: the application state, the pending
// update that the update commands share, and the updater's settings.
struct StudioState {
    std::shared_ptr<updater::Pending> pending;
    std::unique_ptr<AppState> state;
    std::shared_ptr<const updater::Settings> updater;
};

// The updater's settings: the configured endpoint, key and version, and this
// process's executable and arguments for the restart.
updater::Settings updater_settings();

// The updater's settings and pending update, and the application state with
// its parts empty.
StudioState new_state();

// Starts audio on `backend` (RtAudio when null) with the first loop as the
// preview source and MIDI on the live engine, and the plug-in link, into
// `state`; an audio start failure is kept as the state's audio error.
void start_services(AppState& state, std::shared_ptr<audio::Backend> backend);

// new_state, then start_services on it.
StudioState start_state(std::shared_ptr<audio::Backend> backend);

// Runs start-up and then `shell`'s event loop, and ends the process with
// _exit when the loop returns. Audio, MIDI and the plug-in link start on a
// thread of their own while the context is built and `shell` starts; `shell`
// is built, and its loop runs, once they are up. The process ends with
// _exit because the audio, MIDI and link threads still use the
// state, so nothing is destroyed. Exits kContextFailed when the context
// cannot be built.
[[noreturn]] void run_studio(Shell& shell, Startup startup = {});

// Runs `build` on a new thread with a stack of kContextStack bytes and waits
// for it. Its context, or the text of its failure; throws std::system_error
// when the thread cannot be started.
std::variant<Context, std::string> context_on_own_stack(const std::function<Context()>& build);

}  // namespace orvane_studio
