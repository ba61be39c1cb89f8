// One scan of the MIDI inputs: connect every input port not yet connected,
// close the connections of ports that are gone, publish the connected names.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "studio/src/midi/backend.h"
#include "studio/src/midi/connected_inputs.h"
#include "studio/src/midi/event_sink.h"

namespace orvane_studio::midi {

// Client and connection name towards the MIDI system.
inline constexpr const char* kClientName = "Orvane Studio";

class Scanner {
public:
    // Every connection's callback maps its messages into `sink`; the names
    // are published into `connected`, which must outlive the scanner.
    Scanner(Backend& backend, EventSink sink, ConnectedInputs& connected);

    // Lists the ports with a fresh client and brings the connections in line
    // with them: ports are known by name; of several ports with one name only
    // the first listed is connected; ports whose name cannot be read are left
    // out; a port that fails to connect is tried again at the next scan.
    // False, with nothing changed, when no listing client could be created.
    bool scan();

private:
    Backend& backend_;
    EventSink sink_;
    ConnectedInputs& connected_;
    std::map<std::string, std::unique_ptr<InputClient>> connections_;
};

}  // namespace orvane_studio::midi
