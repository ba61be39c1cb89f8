// MIDI input of the studio: the thread "orvane-midi" keeps a connection to
// every MIDI input port, rescanning every two seconds, and each incoming
// message plays the live engine through an event sink.
#pragma once

#include <chrono>
#include <memory>

#include "studio/src/midi/backend.h"
#include "studio/src/midi/connected_inputs.h"
#include "studio/src/midi/event_sink.h"
#include "studio/src/midi/rescan_clock.h"

namespace orvane_studio::midi {

// The pause after each scan, also after a scan that could not list the ports.
inline constexpr std::chrono::milliseconds kRescanInterval{2000};

// The body of "orvane-midi": scan, wait kRescanInterval, scan again, for as
// long as `clock` goes on (for ever with the SleepingClock).
void midi_thread(Backend& backend, RescanClock& clock, const EventSink& sink,
                 ConnectedInputs& connected);

// Starts "orvane-midi" on RtMidi's ALSA sequencer back end, publishing into
// CONNECTED. The thread is detached and never ends; when it cannot be
// started the studio runs without MIDI input.
void start(EventSink sink);

// The same with a chosen back end, clock and list. The thread owns its share
// of `backend` and `clock`; `connected` must outlive it.
void start_with(std::shared_ptr<Backend> backend, std::shared_ptr<RescanClock> clock,
                EventSink sink, ConnectedInputs& connected);

}  // namespace orvane_studio::midi
