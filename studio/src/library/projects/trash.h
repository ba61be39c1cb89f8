// The user's Trash behind a seam: the freedesktop Trash through GIO in the
// studio, a recording fake in tests.
#pragma once

#include <filesystem>

#include "studio/src/library/result.h"

namespace orvane_studio::library {

class Trash {
public:
    virtual ~Trash() = default;
    // Moves the file or folder with all its content to the Trash; deletes
    // nothing outright. The error is the facility's own text.
    virtual Failure move_to_trash(const std::filesystem::path& path) = 0;
};

// The system's Trash: GIO's g_file_trash, into the freedesktop Trash under the
// user's data folder ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash). GIO
// reads those folders once per process.
Trash& system_trash();

}  // namespace orvane_studio::library
