// A program's command-line arguments as UTF-8 text, the form every path and
// text in this code base takes. On Windows the narrow `argv` holds them in the
// legacy code page, where names such as "Café Zoë 音" are lost; there they are
// read once from the wide command line instead.
#pragma once

#include <string>
#include <vector>

namespace orvane {

// The arguments, the program's own name first, as `main` received them.
std::vector<std::string> utf8Arguments(int argc, char** argv);

}  // namespace orvane
