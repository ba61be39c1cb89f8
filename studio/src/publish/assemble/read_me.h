// The "Read me.txt" beside the bundles of a Mac package.
#pragma once

#include <string>
#include <string_view>

namespace orvane_studio::publish {

// The text with the file stem in place of every "{name}".
std::string read_me_text(std::string_view stem);

}  // namespace orvane_studio::publish
