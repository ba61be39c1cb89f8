/*
 * Turns one raw MIDI message into at most one engine event and hands it to a sink. The mapping
 * looks at the length first, then at the status; play() calls it and leaves the sink alone when
 * there is no event. Nothing is kept between messages.
 */
#include "studio/src/midi/message.h"

namespace orvane_studio::midi {

namespace {

constexpr int kNoteOn = 0;
constexpr int kNoteOff = 1;
constexpr int kPitchBend = 2;
constexpr int kModWheel = 3;
constexpr int kSustain = 4;
constexpr int kAllNotesOff = 5;

bool all_notes_off_controller(int controller) { return controller == 120 || controller == 123; }

}  // namespace

std::optional<NoteEventCall> map_message(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2) return std::nullopt;
    // Clears the channel bits, so 0x93 is handled as 0x90.
    const int status = bytes[0] & 0xF0;
    const int d1 = bytes[1];
    if (bytes.size() == 2) {
        if (status == 0x80 || status == 0x90) return NoteEventCall{kNoteOff, d1, 0.0f};
        if (status == 0xB0 && all_notes_off_controller(d1))
            return NoteEventCall{kAllNotesOff, 0, 0.0f};
        return std::nullopt;
    }
    // Bytes after the third are not read.
    const int d2 = bytes[2];
    switch (status) {
        case 0x90:
            if (d2 > 0) return NoteEventCall{kNoteOn, d1, static_cast<float>(d2) / 127.0f};
            return NoteEventCall{kNoteOff, d1, 0.0f};
        case 0x80:
            return NoteEventCall{kNoteOff, d1, 0.0f};
        case 0xB0:
            if (d1 == 1) return NoteEventCall{kModWheel, 0, static_cast<float>(d2) / 127.0f};
            if (d1 == 64) return NoteEventCall{kSustain, 0, d2 >= 64 ? 1.0f : 0.0f};
            if (all_notes_off_controller(d1)) return NoteEventCall{kAllNotesOff, 0, 0.0f};
            return std::nullopt;
        case 0xE0:
            // The second data byte is the high part: 0x00, 0x60 gives 96 * 128 + 0 - 8192 = 4096,
            // which is 0.5.
            return NoteEventCall{kPitchBend, 0, static_cast<float>(d2 * 128 + d1 - 8192) / 8192.0f};
        default:
            return std::nullopt;
    }
}

void play(const EventSink& sink, std::span<const std::uint8_t> bytes) {
    if (const auto event = map_message(bytes)) sink(event->kind, event->key, event->value);
}

}  // namespace orvane_studio::midi
