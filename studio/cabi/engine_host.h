// The studio's host of the plug-in GUI: parameters and meters come straight
// from one engine, edits go straight into it (there is no host program to tell
// about gestures), and where a plug-in would open a preset menu, a save dialog
// or a choice menu, the host keeps a request as JSON text that the studio takes
// after each mouse event and hands to its page, which draws the menu itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "gui/gui.h"

namespace orvane_studio::cabi {

class EngineHost final : public orvane::gui::GuiHost {
public:
    // `engine` is not owned and must outlive the host.
    explicit EngineHost(orvane::Engine& engine);

    int paramIndex(const std::string& id) override;
    const orvane::ParameterSpec* paramSpec(int index) override;
    double paramValue(int index) override;
    void beginEdit(int index) override;
    void performEdit(int index, double value) override;
    void endEdit(int index) override;
    std::string paramText(int index, double value) override;
    int meterSlot(const std::string& name) override;
    float readMeter(int slot) override;
    std::string presetName() override;
    bool presetModified() override;
    void presetAction(const std::string& action, float x, float y, float w, float h) override;
    void choiceMenu(int index, float x, float y, float w, float h) override;

    // Makes `presets` the host's presets. The preset selected before stays
    // selected by name: the last preset carrying that name, or none.
    void replacePresets(const std::vector<orvane::PresetSpec>& presets);
    // Selects preset `index` and sets every engine parameter to its value in
    // the preset; an index outside the list does nothing.
    void load(int index);
    // The selected preset, else the first preset whose values the engine holds
    // (within a millionth of each parameter's range), else -1.
    int currentPreset() const;
    // Moves the pending request out; none when there is none.
    std::optional<std::string> takeRequest();

private:
    // The value `preset` gives the engine parameter `spec`: its own value
    // clamped into the range, or the parameter's default.
    static double expectedValue(const orvane::PresetSpec& preset,
                                const orvane::ParameterSpec& spec);
    // True when every engine parameter holds its value in `preset`.
    bool engineHolds(const orvane::PresetSpec& preset) const;

    orvane::Engine* engine_;
    std::vector<orvane::PresetSpec> presets_;
    int current_ = -1;
    std::string pending_;  // the JSON of the request not yet taken; empty when none
};

}  // namespace orvane_studio::cabi
