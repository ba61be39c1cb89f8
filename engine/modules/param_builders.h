// Short builders of setting descriptors for the module type descriptors.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/module.h"

namespace orvane::modules {

// A continuous setting.
inline ParamDesc numberParam(std::string name, float min, float max, float defaultValue,
                             std::string unit = {}) {
    ParamDesc p;
    p.name = std::move(name);
    p.min = min;
    p.max = max;
    p.defaultValue = defaultValue;
    p.unit = std::move(unit);
    return p;
}

// A choice setting: its value is the index of a choice, 0 to the count - 1.
inline ParamDesc choiceParam(std::string name, std::vector<std::string> choices, float defaultValue,
                             bool fixed = false) {
    ParamDesc p;
    p.name = std::move(name);
    p.max = static_cast<float>(choices.size()) - 1.0f;
    p.defaultValue = defaultValue;
    p.choices = std::move(choices);
    p.fixed = fixed;
    return p;
}

}  // namespace orvane::modules
