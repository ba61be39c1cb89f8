// A look at the PulseAudio server before RtAudio lists its devices: RtAudio
// reads the server's default sink and source names without checking them,
// and a server that has neither (no output device at all) would crash it.
#pragma once

#include <chrono>

namespace orvane_studio::audio {

// True when the server answers within `timeout` and names a default sink and
// a default source.
bool pulse_has_defaults(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

}  // namespace orvane_studio::audio
