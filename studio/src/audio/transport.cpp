/*
 * Writes the settings that a TransportChange carries into the atomics of the Shared state and
 * passes a new tempo on to the engine; a field left empty changes nothing.
 */
#include "studio/src/audio/transport.h"

#include <algorithm>
#include <cmath>

namespace orvane_studio {

std::string audio_missing(const std::optional<std::string>& start_error) {
    return start_error.value_or("audio unavailable");
}

std::optional<std::string> transport(audio::Audio* audio,
                                     const std::optional<std::string>& start_error,
                                     const TransportChange& change) {
    if (!audio) return audio_missing(start_error);
    audio::Shared& shared = *audio->shared;
    // Each store is atomic by itself, but relaxed order does not promise that another thread sees
    // the stores in the order written here.
    constexpr auto relaxed = std::memory_order_relaxed;
    if (change.sidechain) shared.sidechain.store(*change.sidechain, relaxed);
    // Values that are not numbers (NaN, infinities) are ignored: the limits
    // below would let NaN through.
    if (change.tempo && std::isfinite(*change.tempo)) {
        // Shared state and engine get the same limited value: 500 becomes 300 in both.
        const double t = std::min(std::max(*change.tempo, 20.0), 300.0);
        shared.tempo.store(t, relaxed);
        ov_engine_set_tempo(shared.engine, t);
    }
    if (change.play) {
        // Reads the old value of `playing`, so it has to come before the store below, after which
        // a start could not be told from a repeated play.
        if (*change.play && !shared.playing.load(relaxed)) {
            shared.position.store(0, relaxed);
            shared.sidechain_position.store(0, relaxed);
            shared.beats.store(0.0, relaxed);
            // Playback starts again on the output, wherever it went.
            audio->reopen_if_down();
        }
        shared.playing.store(*change.play, relaxed);
    }
    if (change.bypass) shared.bypass.store(*change.bypass, relaxed);
    if (change.volume && std::isfinite(*change.volume))
        shared.volume.store(std::min(std::max(*change.volume, 0.0f), 2.0f), relaxed);
    return std::nullopt;
}

}  // namespace orvane_studio
