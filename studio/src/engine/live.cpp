/*
 * Loads a project into the live engine while holding the audio lock throughout, and the cache's
 * lock only while the slots are cleared.
 */
#include "studio/src/engine/live.h"

#include <mutex>

#include "studio/src/engine/engine.h"

namespace orvane_studio {

std::string EngineState::no_audio_error() const { return audio_error.value_or(kAudioUnavailable); }

std::optional<std::string> load_engine(EngineState& state, std::string_view folder,
                                       std::string_view json) {
    if (!state.audio) return state.no_audio_error();
    const std::lock_guard<std::mutex> audio(state.audio->lock);
    {
        const std::lock_guard<std::mutex> cache(state.meter_slots.lock);
        // Meter readers take the audio lock first, so none can refill the cache from the old graph
        // before the load ends.
        state.meter_slots.slots.clear();
    }
    return engine::load_into(state.audio->shared->engine, json, folder);
}

}  // namespace orvane_studio
