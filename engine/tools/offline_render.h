// Offline rendering of a project: the engine runs block by block on an input
// file or on notes, as a host would, and the result is a stereo buffer.
#pragma once

#include <string>
#include <vector>

#include "engine/tools/render_options.h"

namespace orvane::render {

struct Rendered {
    double rate = 48000;
    std::vector<float> left;
    std::vector<float> right;
};

// Loads the project, prepares an engine at the options' rate and renders.
// Effects take the input file (WAV or AIFF); instruments take the notes. The
// length is --seconds, else the input's length, else the end of the last note
// plus two seconds. Throws ProjectError or std::runtime_error for the user.
Rendered renderProject(const Options& options);

}  // namespace orvane::render
