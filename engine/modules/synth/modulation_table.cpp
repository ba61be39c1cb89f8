/*
 * Moves a setting along its own scale. scalesOf derives one Scale per parameter, in input order;
 * moveOnScale applies such a Scale to a value. A logarithmic Scale needs min above 0, which
 * scalesOf makes sure of.
 */
#include "engine/modules/synth/modulation_table.h"

#include <algorithm>
#include <cmath>

namespace orvane::modules::synth {

const std::vector<std::string>& sourceNames() {
    static const std::vector<std::string> n = {"off",  "lfo1",     "lfo2",     "lfo3",  "env1",
                                               "env2", "env3",     "velocity", "key",   "modwheel",
                                               "bend", "pressure", "timbre",   "random"};
    return n;
}

float moveOnScale(const Scale& scale, float x, float amount) {
    const double lo = scale.min;
    const double hi = scale.max;
    const double m = amount;
    if (scale.log) {
        // max() keeps an x at or below 0 out of the logarithm. From 20 to 20000, x = 200 and
        // amount 1/3 give q = 2/3, so 2000.
        const double q =
            std::log(std::max(lo, static_cast<double>(x)) / lo) / std::log(hi / lo) + m;
        return static_cast<float>(lo * std::pow(hi / lo, std::clamp(q, 0.0, 1.0)));
    }
    const double q = (static_cast<double>(x) - lo) / (hi - lo) + m;
    return static_cast<float>(lo + std::clamp(q, 0.0, 1.0) * (hi - lo));
}

std::vector<Scale> scalesOf(std::span<const ParamDesc> params) {
    std::vector<Scale> scales;
    scales.reserve(params.size());
    for (const ParamDesc& p : params) {
        const bool timeOrFrequency = p.unit == "s" || p.unit == "Hz";
        const bool log = p.min > 0.0f && p.max / p.min >= 50.0f && timeOrFrequency;
        scales.push_back({p.min, p.max, log});
    }
    return scales;
}

}  // namespace orvane::modules::synth
