/*
 * Turns a host event into the engine's NoteEvent, whether it comes as a CLAP note or as raw MIDI.
 * noteEventOf checks space, type and size before it casts the header, and hands MIDI to fromMidi;
 * both fill the result through make. False means that the event is not a note event and that the
 * output was left untouched.
 */
#include "plugin/clap/note_events.h"

namespace orvane::plugin {
namespace {

// A numbering of its own, apart from ClapEventType: 2 is a pitch bend here but a choke there.
enum NoteType : std::uint8_t {
    kNoteOn = 0,
    kNoteOff = 1,
    kPitchBend = 2,
    kModWheel = 3,
    kSustain = 4,
    kAllNotesOff = 5,
};

// Returns true so that callers can fill and report in one statement. The offset is set to 0; the
// header's time is not read here.
bool make(NoteEvent& out, std::uint8_t type, std::int32_t note, float value) {
    out.type = type;
    out.offset = 0;
    out.note = note;
    out.value = value;
    return true;
}

bool fromMidi(const ClapEventMidi& midi, NoteEvent& out) {
    const int status = midi.data[0];
    const int data1 = midi.data[1] & 0x7F;
    const int data2 = midi.data[2] & 0x7F;
    // Drops stray data bytes and system messages, which have no channel in the low four bits.
    if (status < 0x80 || status >= 0xF0) return false;
    switch (status & 0xF0) {
        case 0x80:
            return make(out, kNoteOff, data1, 0.0f);
        case 0x90:
            // MIDI treats a note-on with velocity 0 as a release. Velocity 127 becomes 1.0.
            return make(out, data2 > 0 ? kNoteOn : kNoteOff, data1,
                        static_cast<float>(data2) / 127.0f);
        case 0xB0:
            if (data1 == 1) return make(out, kModWheel, 0, static_cast<float>(data2) / 127.0f);
            // The pedal is a switch: 63 is up, 64 is down.
            if (data1 == 64) return make(out, kSustain, 0, data2 >= 64 ? 1.0f : 0.0f);
            if (data1 == 120 || data1 == 123) return make(out, kAllNotesOff, 0, 0.0f);
            return false;
        case 0xE0:
            // Joins two 7-bit halves, low one first: 64 and 0 give 8192, the centre, hence 0.0.
            // The range runs from -1.0 to just under 1.0.
            return make(out, kPitchBend, 0,
                        static_cast<float>((data2 * 128 + data1) - 8192) / 8192.0f);
        default:
            return false;
    }
}

}  // namespace

bool noteEventOf(const ClapEventHeader& event, NoteEvent& out) {
    if (event.spaceId != kClapCoreEventSpace) return false;
    switch (event.type) {
        case kClapNoteOn: {
            // The size must cover the whole record before the cast, or the reads would pass its
            // end.
            if (event.size < sizeof(ClapEventNote)) return false;
            const auto& note = reinterpret_cast<const ClapEventNote&>(event);
            // Velocity 0, negative or not a number: a note-off.
            if (note.velocity > 0)
                return make(out, kNoteOn, note.key, static_cast<float>(note.velocity));
            return make(out, kNoteOff, note.key, 0.0f);
        }
        case kClapNoteOff:
        // A choke becomes a plain note-off.
        case kClapNoteChoke:
            if (event.size < sizeof(ClapEventNote)) return false;
            return make(out, kNoteOff, reinterpret_cast<const ClapEventNote&>(event).key, 0.0f);
        case kClapMidi:
            if (event.size < sizeof(ClapEventMidi)) return false;
            return fromMidi(reinterpret_cast<const ClapEventMidi&>(event), out);
        default:
            return false;
    }
}

}  // namespace orvane::plugin
