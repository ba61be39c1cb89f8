/*
 * Drives the sequencer block by block and compares the events it returns with exact expectations.
 * The fixture keeps one sequencer and one event buffer, so calls within a test continue from each
 * other and their order matters. The tests cover starting, switching, stopping, the loop seam,
 * event order and the tempo limits, then play every phrase for two loops and check that steady
 * play does not allocate.
 */
#include "studio/src/loops/sequencer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/testing/allocation_counter.h"

namespace orvane_studio::phrases {
namespace {

constexpr double kRate = 48000.0;
constexpr double kTempo = 104.0;
constexpr int kBlock = 256;
constexpr double kSamplesPerBeat = kRate * 60.0 / kTempo;  // about 27692.3
// kNone is the largest std::size_t, the extreme case of an index beyond the list.
constexpr std::size_t kChords = 0, kBass = 1, kNone = static_cast<std::size_t>(-1);
constexpr std::uint8_t kOn = Sequencer::kNoteOn, kOff = Sequencer::kNoteOff;

// A comparable and printable copy of a note event, so that whole blocks can be checked with one
// EXPECT_EQ.
struct Ev {
    std::uint8_t type;
    std::int32_t offset, key;
    float value;
    bool operator==(const Ev&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Ev.
std::ostream& operator<<(std::ostream& os, const Ev& e) {
    return os << (e.type == kOn ? "on" : "off") << "@" << e.offset << " key " << e.key << " "
              << e.value;
}

class SequencerTest : public ::testing::Test {
protected:
    SequencerTest() : phrases(all()) { events.reserve(256); }

    // Plays one block and returns its events as a copy. The copy allocates, which is why the
    // allocation test calls advance directly while counting.
    std::vector<Ev> block(bool active, std::size_t index, int frames = kBlock,
                          double tempo = kTempo) {
        sequencer.advance(phrases, active, index, frames, tempo, kRate, events);
        std::vector<Ev> out;
        for (const orvane::NoteEvent& e : events)
            out.push_back({e.type, e.offset, e.note, e.value});
        return out;
    }

    std::vector<Phrase> phrases;
    Sequencer sequencer;
    std::vector<orvane::NoteEvent> events;
};

TEST_F(SequencerTest, FirstChordsBlockStartsTheChord) {
    EXPECT_EQ(block(true, kChords),
              (std::vector<Ev>{{kOn, 0, 57, 0.7f}, {kOn, 0, 60, 0.7f}, {kOn, 0, 64, 0.7f}}));
    EXPECT_DOUBLE_EQ(sequencer.position(), 256.0 / kSamplesPerBeat);  // about 0.00924 beat
    EXPECT_EQ(sequencer.held(), (std::vector<std::int32_t>{57, 60, 64}));
    // Beat 0 now lies before the block, and the first note off is not due until beat 3.75.
    EXPECT_TRUE(block(true, kChords).empty());
}

TEST_F(SequencerTest, SwitchingPhraseEndsHeldNotesThenRestarts) {
    block(true, kChords);
    block(true, kChords);
    EXPECT_EQ(
        block(true, kBass),
        (std::vector<Ev>{
            {kOff, 0, 57, 0.0f}, {kOff, 0, 60, 0.0f}, {kOff, 0, 64, 0.0f}, {kOn, 0, 33, 0.9f}}));
    EXPECT_EQ(sequencer.held(), (std::vector<std::int32_t>{33}));
    // One block's worth of beats, which shows that the switch restarted at 0 and did not carry the
    // old position over.
    EXPECT_DOUBLE_EQ(sequencer.position(), 256.0 / kSamplesPerBeat);
}

TEST_F(SequencerTest, BlockSpanningTheSeamStartsTheHeadOfThePhraseOnce) {
    block(true, kChords);
    double start = 0.0;
    std::vector<Ev> seam;
    // A loop is 16 x 27692.3 = about 443077 frames, or 1730.8 blocks, so the wrap comes well
    // before the limit of 2000, which only stops an endless loop.
    for (int blocks = 1;; ++blocks) {  // up to the block after which the position wraps
        ASSERT_LT(blocks, 2000);
        start = sequencer.position();
        seam = block(true, kChords);
        if (sequencer.position() < start) break;
    }
    const double end = start + kBlock / kSamplesPerBeat;
    ASSERT_LT(start, 16.0);
    ASSERT_GE(end, 16.0);
    // 1730 full blocks cover 442880 frames, which leaves about 196.9 to the seam, truncated to
    // 196.
    const auto offset = static_cast<std::int32_t>((16.0 - start) * kSamplesPerBeat);
    EXPECT_GT(offset, 0);
    // There are no note offs here, because the last chord already ended at beat 15.75.
    EXPECT_EQ(seam,
              (std::vector<Ev>{
                  {kOn, offset, 57, 0.7f}, {kOn, offset, 60, 0.7f}, {kOn, offset, 64, 0.7f}}));
    EXPECT_DOUBLE_EQ(sequencer.position(), end - 16.0);
    EXPECT_TRUE(block(true, kChords).empty());  // not sent again after the wrap
}

TEST_F(SequencerTest, StopSendsOneBlockOfNoteOffsThenNothing) {
    block(true, kChords);
    EXPECT_EQ(block(false, kChords),
              (std::vector<Ev>{{kOff, 0, 57, 0.0f}, {kOff, 0, 60, 0.0f}, {kOff, 0, 64, 0.0f}}));
    EXPECT_FALSE(sequencer.active());
    EXPECT_TRUE(sequencer.held().empty());
    EXPECT_TRUE(block(false, kChords).empty());
    // A new index while stopped is not a change, so it sends nothing.
    EXPECT_TRUE(block(false, kBass).empty());
    // Playing again restarts the phrase at beat 0.
    EXPECT_EQ(block(true, kChords).size(), 3u);
}

TEST_F(SequencerTest, AnIndexBeyondThePhrasesSilencesAfterOneBlock) {
    for (const std::size_t index : {std::size_t{4}, std::size_t{7}, kNone}) {
        SCOPED_TRACE(index);
        block(true, kChords);
        EXPECT_EQ(block(true, index).size(), 3u);  // the three note offs
        EXPECT_TRUE(sequencer.held().empty());
        EXPECT_TRUE(block(true, index).empty());
        EXPECT_TRUE(block(true, index).empty());
        // An index without a phrase returns before the position moves, so it stays at the 0 set by
        // the change.
        EXPECT_EQ(sequencer.position(), 0.0);
        block(false, index);
    }
}

TEST_F(SequencerTest, NoteOffGoesFirstAtEqualOffsetsAndEventsAreOrderedByOffset) {
    // A note listed first that starts where the second one ends, both inside one block
    // (beats 1/1024 to 4/1024, and from 4/1024).
    phrases = {Phrase{{{0x1p-8, 0.5, 62, 0.5f}, {0x1p-10, 0x3p-10, 60, 0.9f}}, "test", 16.0}};
    const auto at = [](double beat) { return static_cast<std::int32_t>(beat * kSamplesPerBeat); };
    ASSERT_LT(at(0x1p-10), at(0x1p-8));
    EXPECT_EQ(block(true, 0), (std::vector<Ev>{{kOn, at(0x1p-10), 60, 0.9f},
                                               {kOff, at(0x1p-8), 60, 0.0f},
                                               {kOn, at(0x1p-8), 62, 0.5f}}));
}

TEST_F(SequencerTest, TempoIsLimitedTo20To300) {
    struct Case {
        double tempo, used;
    };
    for (const Case c : {Case{10.0, 20.0}, Case{20.0, 20.0}, Case{120.0, 120.0}, Case{300.0, 300.0},
                         Case{500.0, 300.0}, Case{std::nan(""), 20.0}}) {
        // A new sequencer starts at beat 0, so its position after one block reveals the tempo
        // used: at 20 a beat has 144000 frames. NaN becomes 20 because fmax returns its other
        // argument.
        Sequencer fresh;
        fresh.advance(phrases, true, kChords, kBlock, c.tempo, kRate, events);
        EXPECT_DOUBLE_EQ(fresh.position(), kBlock / (kRate * 60.0 / c.used)) << c.tempo;
    }
}

// Two loops of every phrase in blocks of changing size: each note starts and ends once per
// loop within a frame of its exact time, offsets stay inside their blocks, and every
// note on is matched by a note off.
TEST_F(SequencerTest, EveryPhrasePlaysInTimeAcrossTheSeam) {
    for (std::size_t index = 0; index < phrases.size(); ++index) {
        SCOPED_TRACE(phrases[index].id);
        Sequencer seq;
        const double loopFrames = 16.0 * kSamplesPerBeat;
        long frame = 0;
        int ons = 0, offs = 0;
        // Stops with 44 to 300 frames left, so a third loop never starts. Every note is over by
        // then: the latest ends at beat 15.97, about 830 frames before the seam.
        for (int b = 0; frame < 2 * loopFrames - 300; ++b) {
            // 37 and 256 share no factor, so 256 blocks in a row use each size from 1 to 256 once.
            const int n = 1 + (b * 37) % 256;
            seq.advance(phrases, true, index, n, kTempo, kRate, events);
            for (const orvane::NoteEvent& e : events) {
                ASSERT_GE(e.offset, 0);
                ASSERT_LT(e.offset, n);
                const double beat = std::fmod((frame + e.offset) / kSamplesPerBeat, 16.0);
                bool matched = false;
                for (const Note& note : phrases[index].notes) {
                    const double t = e.type == kOn ? note.start : note.start + note.length;
                    const double apart = std::fabs(beat - t);
                    if (note.key == e.note &&
                        std::fmin(apart, 16.0 - apart) * kSamplesPerBeat <= 1.001)
                        matched = true;
                }
                EXPECT_TRUE(matched) << "key " << e.note << " at beat " << beat;
                (e.type == kOn ? ons : offs)++;
            }
            frame += n;
        }
        EXPECT_EQ(ons, 2 * static_cast<int>(phrases[index].notes.size()));
        EXPECT_EQ(offs, ons);
        EXPECT_TRUE(seq.held().empty());
    }
}

TEST_F(SequencerTest, SteadyPlayDoesNotAllocate) {
    // 2000 blocks are 512000 frames, more than one loop of about 443077.
    for (int i = 0; i < 2000; ++i) block(true, 2);  // the first loop finds the room it needs
    orvane::testing::AllocationCounter counter;
    // The change to the melody at block 3000 puts a phrase switch under the count too.
    for (int i = 0; i < 4000; ++i)
        sequencer.advance(phrases, true, i < 3000 ? 2 : 3, kBlock, kTempo, kRate, events);
    EXPECT_EQ(counter.count(), 0);
}

}  // namespace
}  // namespace orvane_studio::phrases
