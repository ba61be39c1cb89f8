// How the synth reads a choice or count setting: the nearest whole number (halves away
// from zero) within the range the reader allows.
#pragma once

#include "engine/dsp/math.h"

namespace orvane::modules::synth {

// `value` rounded and clamped to lo..hi; a value that is not a number reads as lo.
inline int roundedIn(float value, int lo, int hi) {
    const double r = dsp::roundHalfAway(static_cast<double>(value));
    if (!(r >= lo)) return lo;
    if (r > hi) return hi;
    return static_cast<int>(r);
}

}  // namespace orvane::modules::synth
