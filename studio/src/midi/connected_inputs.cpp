#include "studio/src/midi/connected_inputs.h"

#include <algorithm>
#include <utility>

namespace orvane_studio::midi {

// Never destroyed: the detached "orvane-midi" may still replace it while the
// program returns from main and destroys its static objects.
ConnectedInputs& CONNECTED = *new ConnectedInputs;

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
