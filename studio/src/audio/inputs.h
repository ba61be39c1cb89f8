// Where the studio's other inputs meet the audio state: MIDI keyboards play
// the live engine, and a decoded audio file becomes the preview source.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "studio/src/audio/audio.h"
#include "studio/src/audio/shared.h"
#include "studio/src/decode/file_source.h"
#include "studio/src/midi/event_sink.h"

namespace orvane_studio::audio {

// Queues each MIDI event on the live engine of `shared` (offset 0, at the next
// block); the sink holds a share of `shared`.
midi::EventSink midi_sink(std::shared_ptr<Shared> shared);

// Starts the thread "orvane-midi" playing the live engine of `audio`.
void start_midi(const Audio& audio);

// A decoded file as a preview source, id "file:" and the path.
std::shared_ptr<const Source> file_source(decode::FileSource file);

// The audio side of loading a file for preview: decodes `path` at the output
// rate and makes it the current source, rewound. The file's display name, or
// the error text (the decoder's, or audio_missing when there is no audio); on
// failure the current source stays.
Result<std::string> play_file(Audio* audio, const std::optional<std::string>& start_error,
                              const std::string& path);

}  // namespace orvane_studio::audio
