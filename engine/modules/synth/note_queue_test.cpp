// The synth's note queue: 64 events per block, note-offs never lost.
#include "engine/modules/synth/note_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane::modules::synth {
namespace {

std::vector<QueuedNote> drained(const NoteQueue& q) {
    std::vector<QueuedNote> events;
    q.forEach([&](const QueuedNote& e) { events.push_back(e); });
    return events;
}

TEST(NoteQueue, KeepsEventsInArrivalOrderAndMarksNoteOffs) {
    NoteQueue q;
    q.noteOn(60, 0.5f, 7);
    q.noteOff(60, 3);
    q.noteOn(62, 0.0f, 3);
    const auto events = drained(q);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].note, 60);
    EXPECT_EQ(events[0].offset, 7);
    EXPECT_EQ(events[0].velocity, 0.5f);
    EXPECT_LT(events[1].velocity, 0.0f);
    EXPECT_EQ(events[2].velocity, 0.0f);  // a note-on of velocity 0 stays a note-on
}

TEST(NoteQueue, DropsNoteOnsPastSixtyFourButKeepsEveryNoteOffOnce) {
    NoteQueue q;
    for (int i = 0; i < 64; ++i) q.noteOn(i, 1.0f, 0);
    q.noteOn(100, 1.0f, 0);  // dropped
    for (int note = 127; note >= 0; --note) q.noteOff(note, 5);
    q.noteOff(127, 9);  // a second note-off of the same note changes nothing
    const auto events = drained(q);
    ASSERT_EQ(events.size(), 64u + 128u);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(events[static_cast<size_t>(i)].note, i);
    for (int k = 0; k < 128; ++k) {
        const QueuedNote& e = events[64 + static_cast<size_t>(k)];
        EXPECT_EQ(e.note, 127 - k);
        EXPECT_EQ(e.offset, 5);
        EXPECT_LT(e.velocity, 0.0f);
    }
    q.clear();
    EXPECT_EQ(q.size(), 0);
    EXPECT_TRUE(drained(q).empty());
}

}  // namespace
}  // namespace orvane::modules::synth
