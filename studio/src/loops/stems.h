// The stems of the preview loops as they are built, before normalisation: a drum kit,
// a bass line, a chord part and an arpeggiated guitar over one four-chord progression,
// and the four-on-the-floor kick of the sidechain loop.
#pragma once

#include "studio/src/loops/buf.h"

namespace orvane_studio::loops {

// Kicks, snares on 2 and 4, and a sixteenth-note hat with two open hats.
Buf drums_stem(float rate);

// Twelve short synth notes (0.55 beat) with a filter sweep, centred.
Buf bass_stem(float rate);

// Four four-note chords, each struck three times, spread from left to right.
Buf keys_stem(float rate);

// One plucked note per step, alternating slightly left and right; the last eleven
// plucks ring on over the loop end.
Buf guitar_stem(float rate);

// One kick on every beat.
Buf kick_stem(float rate);

}  // namespace orvane_studio::loops
