// What the live link shows in the editor while one is open: the overlay
// message of a failed reload, the "LIVE LINK" badge, and the editor rebuilt
// for a reloaded project. The editor's side implements it and registers with
// the plug-in; without one, the log alone carries the messages.
#pragma once

#include <string>

#include "engine/project/project.h"

namespace orvane::plugin {

class LinkDisplay {
public:
    virtual ~LinkDisplay() = default;
    // "" hides the message.
    virtual void setOverlayMessage(const std::string& text) = 0;
    // "LIVE LINK" while the link is on, "" when it is off.
    virtual void setBadge(const std::string& text) = 0;
    // The plug-in now plays `project`: rebuild the editor, resize and redraw.
    virtual void projectReloaded(const Project& project) = 0;
};

}  // namespace orvane::plugin
