/*
 * Grows the synth's setting list, whose indices follow append order, and assembles the numbered
 * names of repeated sections.
 */
#include "engine/modules/synth/params.h"

#include <utility>

namespace orvane::modules::synth {

int Params::add(ParamDesc desc) {
    list.push_back(std::move(desc));
    return static_cast<int>(list.size()) - 1;
}

std::string sectionName(const char* prefix, int copy, const char* suffix) {
    return std::string(prefix) + std::to_string(copy) + "." + suffix;
}

}  // namespace orvane::modules::synth
