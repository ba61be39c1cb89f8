// A GuiHost over an Engine for tools that show a project's GUI without a plug-in: parameters
// and meters come from the engine; edits set engine values; there are no presets or menus.
#pragma once

#include "engine/core/engine.h"
#include "gui/gui.h"

namespace orvane::gui {

class EngineGuiHost : public GuiHost {
public:
    explicit EngineGuiHost(Engine& engine) : engine_(engine) {}

    int paramIndex(const std::string& id) override;
    const ParameterSpec* paramSpec(int index) override;
    double paramValue(int index) override;
    void beginEdit(int) override {}
    void performEdit(int index, double value) override;
    void endEdit(int) override {}
    std::string paramText(int index, double value) override;
    int meterSlot(const std::string& name) override;
    float readMeter(int slot) override;
    std::string presetName() override { return {}; }
    bool presetModified() override { return false; }
    void presetAction(const std::string&, float, float, float, float) override {}
    void choiceMenu(int, float, float, float, float) override {}

private:
    Engine& engine_;
};

}  // namespace orvane::gui
