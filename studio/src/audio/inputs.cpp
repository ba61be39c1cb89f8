/*
 * Feeds MIDI events to the live engine and turns decoded files into preview sources. Both act on
 * the shared audio state, one through a callback that keeps it alive, the other by replacing the
 * current source.
 */
#include "studio/src/audio/inputs.h"

#include <utility>

#include "studio/src/audio/transport.h"
#include "studio/src/midi/midi.h"

namespace orvane_studio::audio {

midi::EventSink midi_sink(std::shared_ptr<Shared> shared) {
    return [shared = std::move(shared)](int kind, int key, float value) {
        ov_engine_send_event(shared->engine, kind, key, value);
    };
}

void start_midi(const Audio& audio) { midi::start(midi_sink(audio.shared)); }

std::shared_ptr<const Source> file_source(decode::FileSource file) {
    return std::make_shared<const Source>(
        Source{std::move(file.id), std::move(file.audio.left), std::move(file.audio.right)});
}

Result<std::string> play_file(Audio* audio, const std::optional<std::string>& start_error,
                              const std::string& path) {
    if (!audio) return Error{audio_missing(start_error)};
    // Decoding comes before any change to `audio`, so an error leaves the current source playing.
    decode::FileSourceResult loaded = decode::load_file_source(path, audio->rate);
    if (!loaded.ok()) return Error{std::move(loaded.error)};
    // Taken out first, because the next line moves the whole decoded source away.
    std::string name = std::move(loaded.source.name);
    audio->set_source(file_source(std::move(loaded.source)));
    return name;
}

}  // namespace orvane_studio::audio
