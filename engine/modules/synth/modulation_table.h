// What the synth's modulation matrix reads besides its slots: the source names and
// the range and scale of every setting it can move.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/core/module.h"

namespace orvane::modules::synth {

// The 14 modulation sources, numbered by position: 0 "off", 1-3 the LFOs, 4-6 the
// envelopes, then "velocity", "key", "modwheel", "bend", "pressure", "timbre", "random".
const std::vector<std::string>& sourceNames();

// How the matrix moves one plain setting: within [min, max], on a logarithmic scale
// when `log` is set.
struct Scale {
    float min = 0.0f;
    float max = 1.0f;
    bool log = false;
};

// `x` moved by `amount` in normalised units of the scale (0 at min, 1 at max, on the
// logarithmic scale in log units), the result held within [min, max]. Amounts add up in
// these units, so an amount of 1 moves a setting across its whole range.
float moveOnScale(const Scale& scale, float x, float amount);

// One scale per setting of `params`: logarithmic exactly when min > 0, max / min >= 50
// (single precision) and the unit is "s" or "Hz".
std::vector<Scale> scalesOf(std::span<const ParamDesc> params);

}  // namespace orvane::modules::synth
