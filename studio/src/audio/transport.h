// The transport settings that the page changes: play, bypass, volume, tempo
// and the sidechain switch.
#pragma once

#include <optional>
#include <string>

#include "studio/src/audio/audio.h"

namespace orvane_studio {

struct TransportChange {
    std::optional<bool> play;
    std::optional<bool> bypass;
    std::optional<float> volume;  // limited to 0..2; ignored when not finite
    std::optional<double> tempo;  // limited to 20..300 beats per minute; ignored when not finite
    std::optional<bool> sidechain;
};

// The error of a command that needs audio when there is none: the start
// error, or "audio unavailable".
std::string audio_missing(const std::optional<std::string>& start_error);

// Applies the given settings in the order sidechain, tempo, play, bypass,
// volume. Play from stopped rewinds the source, the sidechain and the
// transport position, and opens the output again when it is down; play while
// playing rewinds nothing. Without `audio`
// nothing changes and the result is audio_missing(start_error).
std::optional<std::string> transport(audio::Audio* audio,
                                     const std::optional<std::string>& start_error,
                                     const TransportChange& change);

}  // namespace orvane_studio
