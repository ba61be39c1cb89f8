/*
 * Builds the four phrases from two tables. The chords, bass and arp are derived bar by bar from
 * the same three keys, so editing a chord moves all three. The melody has its own table and must
 * be adapted by hand when the progression changes.
 */
#include "studio/src/loops/phrases.h"

namespace orvane_studio::phrases {
namespace {

// Keys from low to high. The bass follows a, the lowest key and not always the root: bar 3 is C
// major over G, so its bass starts on 55 - 24 = 31.
struct Chord {
    int a, b, c;
};

// One chord per bar of four beats.
constexpr Chord kProgression[4] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};

constexpr double kPhraseBeats = 16.0;

// The melody's durations are multiples of 0.95 beat, slightly detached.
constexpr double kUnit = 0.95;

std::vector<Note> melody() {
    struct MelodyNote {
        double start, units;
        int key;
    };
    constexpr MelodyNote kNotes[] = {
        {0, 1.5, 76}, {1.5, 0.5, 74}, {2, 1, 72},  {3, 1, 71},  {4, 2, 72},  {6, 1, 69}, {7, 1, 72},
        {8, 1.5, 76}, {9.5, 0.5, 79}, {10, 2, 76}, {12, 1, 74}, {13, 1, 71}, {14, 2, 74}};
    std::vector<Note> notes;
    // Only the length is scaled, so starts stay on the grid: 2 units at beat 4 end at 5.9, before
    // the next note at 6.
    for (const MelodyNote& n : kNotes) notes.push_back({n.start, n.units * kUnit, n.key, 0.75f});
    return notes;
}

}  // namespace

std::vector<Phrase> all() {
    Phrase chords{{}, "chords", kPhraseBeats};
    Phrase bass{{}, "bass", kPhraseBeats};
    Phrase arp{{}, "arp", kPhraseBeats};
    for (int i = 0; i < 4; ++i) {
        const auto [a, b, c] = kProgression[i];
        const double x = 4.0 * i;
        for (const int key : {a, b, c}) chords.notes.push_back({x, 3.75, key, 0.7f});
        bass.notes.insert(bass.notes.end(), {{x, 0.45, a - 24, 0.9f},
                                             {x + 1, 0.45, a - 24, 0.7f},
                                             {x + 1.5, 0.45, a - 12, 0.75f},
                                             {x + 2.5, 0.45, a - 24, 0.7f},
                                             {x + 3, 0.8, a - 17, 0.8f}});
        // Up and down the chord with its octave: positions 0 1 2 3 3 2 1 0, twice.
        const int tones[4] = {a, b, c, a + 12};
        for (int j = 0; j < 16; ++j) {
            // j & 4 is set in the second half of every eight steps and reverses the direction: j =
            // 5 gives 3 - 1 = 2, j = 9 gives 1.
            const int position = (j & 4) ? 3 - j % 4 : j % 4;
            arp.notes.push_back(
                {x + 0.25 * j, 0.22, tones[position] + 12, j % 4 == 0 ? 0.85f : 0.6f});
        }
    }
    return {std::move(chords), std::move(bass), std::move(arp),
            Phrase{melody(), "melody", kPhraseBeats}};
}

}  // namespace orvane_studio::phrases
