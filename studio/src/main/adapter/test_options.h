// The command line of the studio programs built for tests (orvane-studio-ipc,
// and orvane-studio in a build with the loopback adapter):
//   [--page DIR] [--account-status JSON]
// --page serves the page from a folder instead of the one built in;
// --account-status answers account_status with that record (a signed-in
// studio for tests); the other online commands go to the studio's service
// ($ORVANE_API, the fake service in tests).
#pragma once

#include <optional>
#include <string>

#include "studio/src/main/startup/startup.h"

namespace orvane_studio {

// The start-up the options ask for; none, with the reason written to
// standard error, when they are not understood.
std::optional<Startup> startup_from_options(int argc, char** argv, const std::string& program);

}  // namespace orvane_studio
