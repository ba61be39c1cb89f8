#include "engine/modules/synth/params.h"

#include <utility>

namespace orvane::modules::synth {

int Params::add(ParamDesc desc) {
    list.push_back(std::move(desc));
    return static_cast<int>(list.size()) - 1;
}

ParamDesc rangeParam(std::string name, float min, float max, float defaultValue, std::string unit) {
    ParamDesc d;
    d.name = std::move(name);
    d.min = min;
    d.max = max;
    d.defaultValue = defaultValue;
    d.unit = std::move(unit);
    return d;
}

ParamDesc choiceParam(std::string name, std::vector<std::string> choices, int defaultIndex) {
    ParamDesc d;
    d.name = std::move(name);
    d.min = 0.0f;
    d.max = static_cast<float>(choices.size()) - 1.0f;
    d.defaultValue = static_cast<float>(defaultIndex);
    d.choices = std::move(choices);
    return d;
}

std::string sectionName(const char* prefix, int copy, const char* suffix) {
    return std::string(prefix) + std::to_string(copy) + "." + suffix;
}

}  // namespace orvane::modules::synth
