// Tempo note values shared by the modulator and the chorus descriptor.
#include "engine/modules/note_values.h"

namespace orvane::modules {
namespace {

// Base i fills entries 3 * i to 3 * i + 2, so "1/4" (base 3) is entry 10. Descriptors use that
// number as a default, so moving or inserting a base changes what it selects.
std::vector<std::pair<std::string, double>> buildNoteValues() {
    const std::pair<const char*, double> bases[] = {
        {"1/32", 0.125}, {"1/16", 0.25}, {"1/8", 0.5},  {"1/4", 1.0},  {"1/2", 2.0},
        {"1/1", 4.0},    {"2/1", 8.0},   {"4/1", 16.0}, {"8/1", 32.0},
    };
    std::vector<std::pair<std::string, double>> values;
    for (const auto& [name, beats] : bases) {
        values.emplace_back(std::string(name) + "T", (2.0 * beats) / 3.0);
        values.emplace_back(name, beats);
        values.emplace_back(std::string(name) + "D", beats * 1.5);
    }
    return values;
}

}  // namespace

const std::vector<std::pair<std::string, double>>& noteValues() {
    // Built on the first call, which C++ makes safe between threads; the returned reference stays
    // valid afterwards.
    static const std::vector<std::pair<std::string, double>> values = buildNoteValues();
    return values;
}

std::vector<std::string> noteValueNames() {
    std::vector<std::string> names;
    for (const auto& value : noteValues()) names.push_back(value.first);
    return names;
}

}  // namespace orvane::modules
