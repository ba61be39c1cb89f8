// MIDI messages to engine note events. The channel is ignored: every channel
// plays the one engine.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "studio/src/midi/event_sink.h"

namespace orvane_studio::midi {

struct NoteEventCall {
    int kind = 0;
    int key = 0;
    float value = 0.0f;

    bool operator==(const NoteEventCall&) const = default;
};

// The event one message maps to, or none:
//   note on (velocity / 127; velocity 0 is a note off), note off,
//   controller 1 mod wheel (value / 127), controller 64 sustain (1 from 64 up),
//   controllers 120 and 123 all notes off, pitch bend (-1 to 8191/8192).
// A two-byte note message is a note off; a two-byte controller 120 or 123 is
// all notes off. Other controllers, aftertouch, program changes and system
// messages map to nothing.
std::optional<NoteEventCall> map_message(std::span<const std::uint8_t> bytes);

// Sends the event of one message, if it has one, to `sink`.
void play(const EventSink& sink, std::span<const std::uint8_t> bytes);

}  // namespace orvane_studio::midi
