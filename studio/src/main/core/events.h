// Events from the back end to the page: emit() from any thread hands the
// event to every attached transport. A payload keeps the order of its keys.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace orvane_studio {

class Events {
public:
    // Receives an event's name and payload; called on the emitting thread, one
    // event at a time, and must not block for long.
    using Sink =
        std::function<void(const std::string& event, const nlohmann::ordered_json& payload)>;

    // Attaches `sink`; the id detaches it.
    std::uint64_t attach(Sink sink);
    // After detach returns, the sink is not called any more.
    void detach(std::uint64_t id);
    void emit(const std::string& event, const nlohmann::ordered_json& payload);

private:
    std::mutex lock_;
    std::map<std::uint64_t, Sink> sinks_;
    std::uint64_t next_ = 1;
};

}  // namespace orvane_studio
