/*
 * Pins the contents of the built-in phrases: counts, order, keys, times and velocities. Notes are
 * looked up by index, so the tests also fix the order in which each phrase lists its notes. Most
 * expected values are written out instead of being derived from the chord table, so an edit to the
 * music needs an edit here.
 */
#include "studio/src/loops/phrases.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane_studio::phrases {
namespace {

// The range must lie inside the phrase, as there is no bounds check; the note counts are tested
// separately.
std::vector<int> keys_of(const Phrase& p, std::size_t from, std::size_t count) {
    std::vector<int> keys;
    for (std::size_t i = from; i < from + count; ++i) keys.push_back(p.notes[i].key);
    return keys;
}

TEST(Phrases, FourPhrasesOfSixteenBeatsInOrder) {
    const std::vector<Phrase> phrases = all();
    // An assertion, since the loop below indexes four phrases and must not run on a shorter list.
    ASSERT_EQ(phrases.size(), 4u);
    const struct {
        const char* id;
        // Four bars of 3 chord notes, 5 bass notes and 16 arp notes give 12, 20 and 64.
        std::size_t notes;
    } expected[] = {{"chords", 12}, {"bass", 20}, {"arp", 64}, {"melody", 13}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(phrases[i].id, expected[i].id);
        EXPECT_EQ(phrases[i].notes.size(), expected[i].notes) << expected[i].id;
        EXPECT_EQ(phrases[i].length, 16.0);
        for (const Note& n : phrases[i].notes) {
            // No note ends after the loop end, so nothing sounds across the seam.
            EXPECT_LE(n.start + n.length, 16.0) << expected[i].id << " " << n.start;
            EXPECT_GT(n.velocity, 0.0f);
            EXPECT_LE(n.velocity, 1.0f);
        }
    }
}

TEST(Phrases, ChordsAndBassFollowTheProgression) {
    const std::vector<Phrase> p = all();
    EXPECT_EQ(keys_of(p[0], 0, 12),
              (std::vector<int>{57, 60, 64, 53, 57, 60, 55, 60, 64, 55, 59, 62}));
    // With three notes per chord, index 3 is the first note of the second bar, at beat 4.
    const Note& first = p[0].notes[3];
    EXPECT_EQ(first.start, 4.0);
    EXPECT_EQ(first.length, 3.75);
    EXPECT_EQ(first.velocity, 0.7f);

    // Bar 1 has 57 as its lowest key: 57 - 24 = 33, 57 - 12 = 45 and 57 - 17 = 40. The last bar
    // starts at index 3 x 5 = 15 and does the same from 55.
    EXPECT_EQ(keys_of(p[1], 0, 5), (std::vector<int>{33, 33, 45, 33, 40}));
    EXPECT_EQ(keys_of(p[1], 15, 5), (std::vector<int>{31, 31, 43, 31, 38}));
    const double starts[] = {12, 13, 13.5, 14.5, 15};
    const float velocities[] = {0.9f, 0.7f, 0.75f, 0.7f, 0.8f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p[1].notes[15 + i].start, starts[i]);
        EXPECT_EQ(p[1].notes[15 + i].length, i == 4 ? 0.8 : 0.45);
        EXPECT_EQ(p[1].notes[15 + i].velocity, velocities[i]);
    }
}

TEST(Phrases, ArpRunsUpAndDownTheChordAnOctaveUp) {
    const Phrase arp = all()[2];
    // Chord 1 (F: 53 57 60, octave 65), one octave up: positions 0 1 2 3 3 2 1 0, twice.
    EXPECT_EQ(keys_of(arp, 16, 16),
              (std::vector<int>{65, 69, 72, 77, 77, 72, 69, 65, 65, 69, 72, 77, 77, 72, 69, 65}));
    for (int j = 0; j < 16; ++j) {
        const Note& n = arp.notes[16 + j];
        // Multiples of 0.25 are exact in binary, so comparing for equality holds.
        EXPECT_EQ(n.start, 4.0 + 0.25 * j);
        EXPECT_EQ(n.length, 0.22);
        EXPECT_EQ(n.velocity, j % 4 == 0 ? 0.85f : 0.6f) << j;
    }
}

TEST(Phrases, MelodyLengthsAreMultiplesOfPointNineFive) {
    const Phrase melody = all()[3];
    EXPECT_EQ(keys_of(melody, 0, 13),
              (std::vector<int>{76, 74, 72, 71, 72, 69, 72, 76, 79, 76, 74, 71, 74}));
    EXPECT_EQ(melody.notes[0].length, 1.4249999999999998);  // 1.5 x 0.95, not the literal 1.425
    EXPECT_EQ(melody.notes[1].length, 0.475);
    EXPECT_EQ(melody.notes[4].length, 1.9);
    EXPECT_EQ(melody.notes[8].start, 9.5);
    EXPECT_EQ(melody.notes[12].start, 14.0);
    for (const Note& n : melody.notes) EXPECT_EQ(n.velocity, 0.75f);
}

}  // namespace
}  // namespace orvane_studio::phrases
