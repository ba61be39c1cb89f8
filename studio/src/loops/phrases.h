// The built-in phrases that instrument projects are heard through: four phrases of 16
// beats ("chords", "bass", "arp", "melody") over one four-chord progression, Am F C G.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane_studio::phrases {

struct Note {
    double start;      // beats from the phrase start
    double length;     // beats
    std::int32_t key;  // MIDI note number
    float velocity;    // 0..1
};

struct Phrase {
    std::vector<Note> notes;  // the order takes part in the order of simultaneous events
    std::string id;
    double length;  // loop length in beats
};

// The phrases in the order "chords", "bass", "arp", "melody" (index 0 to 3), built fresh
// on every call.
std::vector<Phrase> all();

}  // namespace orvane_studio::phrases
