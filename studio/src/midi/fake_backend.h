// A scripted MIDI system for tests: ports come and go as the test says,
// clients and connections can be refused, and messages are sent into the
// open connections of a port.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "studio/src/midi/backend.h"

namespace orvane_studio::midi {

class FakeBackend final : public Backend {
public:
    struct Port {
        std::string name;
        bool readable = true;     // false: its name cannot be read
        bool connectable = true;  // false: connecting to it fails
    };

    FakeBackend();

    // The input ports from now on, in listed order.
    void set_ports(std::vector<Port> ports);
    // After `skip` more client creations succeed, the following `count` fail.
    void refuse_clients(int count, int skip = 0);

    // Delivers `bytes` to every open connection of the port named `port`;
    // returns how many connections received them.
    int send(const std::string& port, std::vector<std::uint8_t> bytes);
    // The open connections to ports named `port`.
    int open_connections(const std::string& port) const;
    int clients_created() const;
    // The client names asked for, and the connection names used, in order.
    std::vector<std::string> client_names() const;
    std::vector<std::string> connection_names() const;

    std::unique_ptr<InputClient> create_client(const std::string& name) override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace orvane_studio::midi
