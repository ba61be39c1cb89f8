#include "studio/src/midi/midi.h"

#include <pthread.h>

#include <system_error>
#include <thread>
#include <utility>

#include "studio/src/midi/rtmidi_backend.h"
#include "studio/src/midi/scanner.h"

namespace orvane_studio::midi {

void midi_thread(Backend& backend, RescanClock& clock, const EventSink& sink,
                 ConnectedInputs& connected) {
    Scanner scanner(backend, sink, connected);
    do {
        scanner.scan();  // a failed scan is tried again after the same pause
    } while (clock.wait(kRescanInterval));
}

void start_with(std::shared_ptr<Backend> backend, std::shared_ptr<RescanClock> clock,
                EventSink sink, ConnectedInputs& connected) {
    static constexpr const char* kThreadName = "orvane-midi";
    try {
        std::thread thread([backend = std::move(backend), clock = std::move(clock),
                            sink = std::move(sink), &connected] {
            // The thread may run before it is named below: it names itself first.
            pthread_setname_np(pthread_self(), kThreadName);
            midi_thread(*backend, *clock, sink, connected);
        });
        // Named here too, so that the name is there once MIDI has started.
        pthread_setname_np(thread.native_handle(), kThreadName);
        thread.detach();
    } catch (const std::system_error&) {
        // No thread: the studio runs on without MIDI input.
    }
}

void start(EventSink sink) {
    start_with(std::make_shared<RtMidiBackend>(), std::make_shared<SleepingClock>(),
               std::move(sink), CONNECTED);
}

}  // namespace orvane_studio::midi
