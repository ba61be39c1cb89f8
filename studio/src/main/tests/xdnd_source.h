// A drag source on its own X connection, as a file manager is one: it drags a
// text/uri-list over a window and drops it there through the XDND protocol,
// answering the target's request for the data. Kept apart from the X
// headers' macros.
#pragma once

#include <chrono>
#include <string>

namespace orvane_studio::testing {

struct XdndOutcome {
    // The target took part: it said whether it accepts the drag.
    bool status_seen = false;
    bool accepted = false;
    // It asked for the data as text/uri-list, and said it was done.
    bool data_sent = false;
    bool finished = false;
    bool finished_ok = false;
    // What went wrong on the source's side, if anything.
    std::string error;
};

// On the display named by DISPLAY: drags `uri_list` (CRLF-separated URIs)
// from outside over the top-level X window `target` to its point (x, y) and
// drops it there, within `limit`; with `drop` false it leaves again once the
// target has answered. Blocks; run it beside the target's main loop.
XdndOutcome xdnd_drop(unsigned long target, int x, int y, const std::string& uri_list,
                      std::chrono::milliseconds limit, bool drop = true);

}  // namespace orvane_studio::testing
