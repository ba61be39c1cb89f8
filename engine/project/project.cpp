// Lookups on a loaded project.
#include "engine/project/project.h"

namespace orvane {

const ParameterSpec* Project::findParameter(const std::string& id) const {
    for (const ParameterSpec& spec : parameters) {
        if (spec.id == id) return &spec;
    }
    return nullptr;
}

}  // namespace orvane
