/*
 * Feeds hand-built CLAP note records and raw MIDI messages to noteEventOf and compares the
 * NoteEvent it fills. Both tests go through check(), which takes only the event header, so the
 * function has to reach the rest of the record from there. The expected type numbers are 0 note
 * on, 1 note off, 2 pitch bend, 3 mod wheel, 4 sustain and 5 all notes off.
 */
#include "plugin/clap/note_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugin/testing/clap_test_host.h"

namespace orvane::plugin {
namespace {

using testing::midiEvent;
using testing::noteEvent;

// When note is false the other three fields are placeholders that check() never compares.
struct Expected {
    bool note;
    int type;
    int key;
    float value;
};

void check(const ClapEventHeader& event, Expected want, const char* why) {
    NoteEvent out{};
    // A non-zero start value, so that the offset check below passes only if noteEventOf itself
    // writes 0.
    out.offset = 99;
    // A failed ASSERT leaves only this helper; the caller goes on with its next case.
    ASSERT_EQ(noteEventOf(event, out), want.note) << why;
    if (!want.note) return;
    EXPECT_EQ(out.type, want.type) << why;
    EXPECT_EQ(out.note, want.key) << why;
    EXPECT_FLOAT_EQ(out.value, want.value) << why;
    EXPECT_EQ(out.offset, 0) << why;
}

TEST(NoteEvents, ClapNotes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    check(noteEvent(kClapNoteOn, 0, 60, 0.5).header, {true, 0, 60, 0.5f}, "note on");
    check(noteEvent(kClapNoteOn, 0, 60, 0.0).header, {true, 1, 60, 0}, "velocity 0 is a note off");
    check(noteEvent(kClapNoteOn, 0, 60, -1.0).header, {true, 1, 60, 0}, "negative velocity");
    check(noteEvent(kClapNoteOn, 0, 60, nan).header, {true, 1, 60, 0}, "velocity not a number");
    check(noteEvent(kClapNoteOff, 0, 61, 0.3).header, {true, 1, 61, 0}, "note off");
    // Key -1 must come through unchanged, not be masked to 127 or refused.
    check(noteEvent(kClapNoteOff, 0, -1, 0).header, {true, 1, -1, 0}, "note off for all keys");
    check(noteEvent(kClapNoteChoke, 0, 62, 0).header, {true, 1, 62, 0}, "choke");
    check(noteEvent(kClapNoteEnd, 0, 62, 0).header, {false, 0, 0, 0}, "note end");
    ClapEventNote other = noteEvent(kClapNoteOn, 0, 60, 1);
    other.header.spaceId = 7;
    check(other.header, {false, 0, 0, 0}, "another event space");
    ClapEventNote shortRecord = noteEvent(kClapNoteOn, 0, 60, 1);
    // Only the declared size shrinks; the record in memory stays whole, so the refusal must come
    // from reading header.size.
    shortRecord.header.size = 20;
    check(shortRecord.header, {false, 0, 0, 0}, "record shorter than a note event");
}

TEST(NoteEvents, MidiMessages) {
    struct Case {
        const char* why;
        std::uint8_t status, data1, data2;
        Expected want;
    };
    // Bend joins two 7-bit halves, low byte first: 127 and 127 give 16383, less the centre 8192 is
    // 8191, over 8192 just under 1. Sustain switches between 63 (up) and 64 (down).
    const Case cases[] = {
        {"note on", 0x93, 64, 127, {true, 0, 64, 1.0f}},
        {"note on velocity 0", 0x90, 64, 0, {true, 1, 64, 0}},
        {"note off", 0x81, 65, 40, {true, 1, 65, 0}},
        {"mod wheel", 0xB0, 1, 127, {true, 3, 0, 1.0f}},
        {"sustain down", 0xB0, 64, 64, {true, 4, 0, 1.0f}},
        {"sustain up", 0xB0, 64, 63, {true, 4, 0, 0.0f}},
        {"all sound off", 0xB2, 120, 0, {true, 5, 0, 0}},
        {"all notes off", 0xB0, 123, 0, {true, 5, 0, 0}},
        {"other controller", 0xB0, 7, 100, {false, 0, 0, 0}},
        {"bend centre", 0xE0, 0, 64, {true, 2, 0, 0.0f}},
        {"bend bottom", 0xE0, 0, 0, {true, 2, 0, -1.0f}},
        {"bend top", 0xE0, 127, 127, {true, 2, 0, 8191.0f / 8192.0f}},
        {"poly pressure", 0xA0, 60, 10, {false, 0, 0, 0}},
        {"program change", 0xC0, 5, 0, {false, 0, 0, 0}},
        {"channel pressure", 0xD0, 5, 0, {false, 0, 0, 0}},
        {"running-status data byte", 0x40, 60, 100, {false, 0, 0, 0}},
        {"system message", 0xF8, 0, 0, {false, 0, 0, 0}},
        // A data byte with its high bit set keeps its low 7 bits.
        {"note number masked", 0x90, 0xC0, 0xFF, {true, 0, 0x40, 1.0f}},
        {"bend data masked", 0xE0, 0xFF, 0xFF, {true, 2, 0, 8191.0f / 8192.0f}},
    };
    for (const Case& c : cases)
        check(midiEvent(0, c.status, c.data1, c.data2).header, c.want, c.why);
}

}  // namespace
}  // namespace orvane::plugin
