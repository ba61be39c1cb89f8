// Command line of orvane-snapshot: PROJECT -o OUT.png [--scale S] [--size WxH]
// [--overlay TEXT] [--badge TEXT].
#pragma once

#include <string>
#include <vector>

namespace orvane::gui {

struct SnapshotOptions {
    std::string project;
    std::string output;
    float scale = 1;  // pixels per design unit, used without --size
    int width = 0;    // --size; 0: the design size times the scale
    int height = 0;
    std::string overlay;  // --overlay: a status message over the layout, as a plug-in shows it
    std::string badge;    // --badge: the corner badge
};

// Parses argv[1..]; throws std::invalid_argument with a message for the user.
SnapshotOptions parseSnapshotOptions(const std::vector<std::string>& args);
const char* snapshotUsage();

}  // namespace orvane::gui
