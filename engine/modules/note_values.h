// Tempo note values: 27 lengths from "1/32T" to "8/1D", in beats (quarter notes).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orvane::modules {

// (name, length in beats), from nine bases each as triplet, straight and dotted:
// "1/32T", "1/32", "1/32D", "1/16T", ... "8/1D". Built once, read-only after.
const std::vector<std::pair<std::string, double>>& noteValues();

// The 27 names of noteValues(), in the same order.
std::vector<std::string> noteValueNames();

}  // namespace orvane::modules
