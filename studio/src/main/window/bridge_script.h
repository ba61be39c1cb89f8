// The script the window injects into its page (bridge.js).
#pragma once

namespace orvane_studio {

extern const char* const kBridgeScript;

}  // namespace orvane_studio
