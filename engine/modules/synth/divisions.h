// The synth's tempo divisions: the choices of the LFO "division" settings and their
// lengths. The delay and the modulator keep lists of their own.
#pragma once

#include <string>
#include <vector>

namespace orvane::modules::synth {

struct Division {
    std::string name;
    double beats = 0;  // quarter notes
};

// 24 divisions from "1/32T" (1/12 beat) to "4/1D" (24 beats): each base length from
// "1/32" to "4/1" as triplet, straight and dotted. Built once, constant afterwards.
const std::vector<Division>& divisions();

}  // namespace orvane::modules::synth
