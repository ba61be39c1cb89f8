// The MIDI input system behind a seam: RtMidi on the ALSA sequencer in the
// studio, a scripted fake in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace orvane_studio::midi {

// Receives each incoming message's bytes, on the MIDI system's own thread.
using MessageCallback = std::function<void(std::span<const std::uint8_t> bytes)>;

// One input client of the MIDI system. It lists the input ports; once
// connected to one, it is that connection, and dropping it closes it.
class InputClient {
public:
    virtual ~InputClient() = default;

    virtual unsigned port_count() = 0;
    // The name of port `index`, or none when it cannot be read.
    virtual std::optional<std::string> port_name(unsigned index) = 0;
    // Connects to port `index` of this client's own listing under
    // `connection_name`, delivering messages to `callback`. False when the
    // connection fails, or when that port is no longer named `expected_name`
    // (the ports changed since they were listed).
    virtual bool connect(unsigned index, const std::string& expected_name,
                         const std::string& connection_name, MessageCallback callback) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    // A new input client named `name`, or null when the MIDI system has none
    // to give (no sequencer, no permission).
    virtual std::unique_ptr<InputClient> create_client(const std::string& name) = 0;
};

}  // namespace orvane_studio::midi
