/*
 * Expands eight base lengths into triplet, straight and dotted entries, in that order, so base i
 * starts at index 3i; the list is built on the first call and then shared.
 */
#include "engine/modules/synth/divisions.h"

namespace orvane::modules::synth {
namespace {

std::vector<Division> makeDivisions() {
    struct Base {
        const char* name;
        double beats;
    };
    static constexpr Base kBases[] = {{"1/32", 0.125}, {"1/16", 0.25}, {"1/8", 0.5}, {"1/4", 1.0},
                                      {"1/2", 2.0},    {"1/1", 4.0},   {"2/1", 8.0}, {"4/1", 16.0}};
    std::vector<Division> list;
    for (const Base& b : kBases) {
        // Two thirds of the base: "1/4T" lasts 2.0 / 3.0, about 0.667 beats.
        list.push_back({std::string(b.name) + "T", (b.beats + b.beats) / 3.0});
        list.push_back({b.name, b.beats});
        list.push_back({std::string(b.name) + "D", b.beats * 1.5});
    }
    return list;
}

}  // namespace

const std::vector<Division>& divisions() {
    static const std::vector<Division> list = makeDivisions();
    return list;
}

}  // namespace orvane::modules::synth
