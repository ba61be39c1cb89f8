/*
 * Passes parameter and meter calls straight to the engine, so an index or slot here is the
 * engine's own.
 */
#include "gui/tools/engine_gui_host.h"

namespace orvane::gui {

int EngineGuiHost::paramIndex(const std::string& id) { return engine_.parameterIndex(id); }

// Null for an index outside the engine's list; paramText depends on that to return an empty text.
const ParameterSpec* EngineGuiHost::paramSpec(int index) {
    const auto& params = engine_.parameters();
    if (index < 0 || index >= static_cast<int>(params.size())) return nullptr;
    return &params[static_cast<size_t>(index)];
}

double EngineGuiHost::paramValue(int index) { return engine_.parameter(index); }

// Needs no beginEdit first, since the edit brackets do nothing in this host.
void EngineGuiHost::performEdit(int index, double value) { engine_.setParameter(index, value); }

std::string EngineGuiHost::paramText(int index, double value) {
    const ParameterSpec* spec = paramSpec(index);
    return spec ? formatParameter(*spec, value) : std::string();
}

int EngineGuiHost::meterSlot(const std::string& name) { return engine_.meterSlot(name); }

float EngineGuiHost::readMeter(int slot) { return engine_.readMeter(slot); }

}  // namespace orvane::gui
