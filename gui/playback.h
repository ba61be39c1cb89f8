// Lottie playback position: frames advance by rate x speed x seconds and wrap into the
// animation's range, in either direction.
#pragma once

#include <cmath>

namespace orvane::gui {

// `current` advanced by `advance` frames, wrapped into [0, span); span is at least 1. A speed
// below zero plays backwards and wraps from the first frame to the end; an advance that is no
// number restarts at 0.
inline float wrapFrame(float current, float advance, float span) {
    float frame = std::fmod(advance + current, span);
    if (frame < 0) frame += span;
    return frame < span ? frame : 0.0f;  // rounding at the very end, or no number at all
}

}  // namespace orvane::gui
