// Host-visible identity of the parameter list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/project/project.h"

namespace orvane::plugin {

// The CLAP id of a parameter id: 32-bit FNV-1a of its bytes; the invalid id
// (all bits set) becomes 1.
std::uint32_t clapParamId(const std::string& id);

// Sums up what the host sees of a parameter list: id, name, range and label
// count of each parameter ("id|name|min|max|labels;" with six decimals).
// Equal signatures need no rescan by the host.
std::string paramSignature(const std::vector<ParameterSpec>& parameters);

}  // namespace orvane::plugin
