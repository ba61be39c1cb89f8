/*
 * Lists the ports, drops connections whose port name is gone, connects new names and publishes the
 * result, in that order. Each connection has a client of its own, owned by the map, and destroying
 * that client closes it. The scanner takes no lock, so scans must not overlap, while the callbacks
 * may run on other threads.
 */
#include "studio/src/midi/scanner.h"

#include <set>
#include <utility>
#include <vector>

#include "studio/src/midi/message.h"

namespace orvane_studio::midi {

Scanner::Scanner(Backend& backend, EventSink sink, ConnectedInputs& connected)
    : backend_(backend), sink_(std::move(sink)), connected_(connected) {}

bool Scanner::scan() {
    const std::unique_ptr<InputClient> lister = backend_.create_client(kClientName);
    if (!lister) return false;

    // Ports by name, in listed order; an unreadable name leaves its port out.
    std::vector<std::pair<unsigned, std::string>> ports;
    std::set<std::string> present;
    const unsigned count = lister->port_count();
    for (unsigned index = 0; index < count; ++index) {
        if (auto name = lister->port_name(index)) {
            present.insert(*name);
            ports.emplace_back(index, std::move(*name));
        }
    }

    // Vanished ports: dropping a connection closes it.
    std::erase_if(connections_, [&](const auto& entry) { return !present.contains(entry.first); });

    for (const auto& [index, name] : ports) {
        if (connections_.contains(name)) continue;  // connected, or an earlier port of that name
        std::unique_ptr<InputClient> client = backend_.create_client(kClientName);
        if (!client) continue;
        // The callback owns a copy of the sink, so it never reaches into the scanner from a MIDI
        // thread.
        MessageCallback callback = [sink = sink_](std::span<const std::uint8_t> bytes) {
            play(sink, bytes);
        };
        // On failure the client is destroyed and the name stays out of the map, which is what
        // makes the next scan try again.
        if (!client->connect(index, name, kClientName, std::move(callback))) continue;
        connections_.emplace(name, std::move(client));
    }

    std::vector<std::string> names;
    names.reserve(connections_.size());
    for (const auto& entry : connections_) names.push_back(entry.first);
    connected_.replace(std::move(names));
    return true;
}

}  // namespace orvane_studio::midi
