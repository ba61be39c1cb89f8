// The synth's setting list under construction, and the two kinds of entries in it.
#pragma once

#include <string>
#include <vector>

#include "engine/core/module.h"
#include "engine/modules/param_builders.h"

namespace orvane::modules::synth {

// The ordered list of settings that the synth's sections append to; an entry's
// index is its position.
struct Params {
    std::vector<ParamDesc> list;

    // Appends `desc` and returns its index (the list's length before the append).
    int add(ParamDesc desc);
    int size() const { return static_cast<int>(list.size()); }
};

// "<prefix><copy>.<suffix>", the name of a setting of a repeated section ("env2.decay").
std::string sectionName(const char* prefix, int copy, const char* suffix);

}  // namespace orvane::modules::synth
