// Where MIDI input delivers its note events: the engine's event queue, in the
// call shape of ov_engine_send_event (kind, key, value). The audio side wires
// it to the live engine; the sink holds whatever keeps that engine alive.
#pragma once

#include <functional>

namespace orvane_studio::midi {

// kind: 0 note on, 1 note off, 2 pitch bend, 3 mod wheel, 4 sustain pedal,
// 5 all notes off. Called on the MIDI system's callback threads.
using EventSink = std::function<void(int kind, int key, float value)>;

}  // namespace orvane_studio::midi
