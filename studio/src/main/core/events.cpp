/*
 * Passes each event to the attached sinks in the order of their ids, under one lock.
 */
#include "studio/src/main/core/events.h"

namespace orvane_studio {

std::uint64_t Events::attach(Sink sink) {
    const std::lock_guard<std::mutex> guard(lock_);
    sinks_.emplace(next_, std::move(sink));
    return next_++;
}

void Events::detach(std::uint64_t id) {
    const std::lock_guard<std::mutex> guard(lock_);
    sinks_.erase(id);
}

void Events::emit(const std::string& event, const nlohmann::ordered_json& payload) {
    // Held during the calls, so detach waits for them; a sink must not call back into this object.
    const std::lock_guard<std::mutex> guard(lock_);
    for (auto& [id, sink] : sinks_) sink(event, payload);
}

}  // namespace orvane_studio
