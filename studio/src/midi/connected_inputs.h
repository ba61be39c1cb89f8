// The names of the MIDI inputs connected at the last scan, for the page's list
// of inputs. Written by "orvane-midi", copied by whoever shows it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace orvane_studio::midi {

class ConnectedInputs {
public:
    // Replaces the list with `names`, sorted ascending byte by byte.
    void replace(std::vector<std::string> names);
    // A copy of the list.
    std::vector<std::string> names() const;

private:
    mutable std::mutex lock_;
    std::vector<std::string> names_;
};

// The studio's list, kept by the MIDI thread that start() runs; empty until
// its first successful scan. It lives as long as the process.
extern ConnectedInputs& CONNECTED;

}  // namespace orvane_studio::midi
