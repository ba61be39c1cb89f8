// Plays a phrase as note events, one block at a time, on the audio thread: loops the
// phrase every 16 beats, lets notes that cross the loop end sound across the seam, and
// turns every held note off when the phrase or the play state changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/engine.h"
#include "studio/src/loops/phrases.h"

namespace orvane_studio::phrases {

class Sequencer {
public:
    static constexpr std::uint8_t kNoteOn = 0;
    static constexpr std::uint8_t kNoteOff = 1;

    Sequencer();

    // Replaces `events` with the note events of the next block of `frames` (1 to 256)
    // frames: note on carries the velocity, note off 0. `active` says whether a phrase
    // plays; `index` selects it from `phrases` (an index beyond the list plays nothing).
    // Any change of `active` or `index` first turns the held notes off at offset 0 and
    // restarts at beat 0. The tempo is limited to 20..300 beats per minute. Events are
    // ordered by offset, note offs first at equal offsets. Allocates only when a block
    // holds more events or notes than ever before.
    void advance(const std::vector<Phrase>& phrases, bool active, std::size_t index, int frames,
                 double tempo, double rate, std::vector<orvane::NoteEvent>& events);

    bool active() const { return active_; }
    const std::vector<std::int32_t>& held() const { return held_; }
    double position() const { return position_; }

private:
    bool active_ = false;
    std::size_t index_ = 0;           // meaningful while active_
    std::vector<std::int32_t> held_;  // keys whose note off is due, in the order of their note on
    double position_ = 0.0;           // beats into the phrase
};

}  // namespace orvane_studio::phrases
