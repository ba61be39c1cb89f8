#include "studio/src/midi/connected_inputs.h"

#include <algorithm>
#include <utility>

namespace orvane_studio::midi {

ConnectedInputs CONNECTED;

void ConnectedInputs::replace(std::vector<std::string> names) {
    // std::string compares as unsigned bytes, a prefix first.
    std::sort(names.begin(), names.end());
    const std::lock_guard<std::mutex> hold(lock_);
    names_ = std::move(names);
}

std::vector<std::string> ConnectedInputs::names() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return names_;
}

}  // namespace orvane_studio::midi
