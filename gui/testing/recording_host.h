// A GuiHost for tests: parameters, meter readings and a preset held in plain members, and every
// call the renderer makes kept in order as a line of text ("beginEdit 2", "performEdit 2 0.5",
// "readMeter 0", "presetAction next 10 20 30 40").
#pragma once

#include <map>
#include <string>
#include <vector>

#include "gui/gui.h"

namespace orvane::gui::testing {

class RecordingHost : public GuiHost {
public:
    RecordingHost() = default;
    explicit RecordingHost(std::vector<ParameterSpec> params);

    // Adds a parameter at its default value; returns its index.
    int addParam(ParameterSpec spec);
    // Registers a meter name with a reading; returns its slot.
    int addMeter(const std::string& name, float reading);

    std::vector<ParameterSpec> params;
    std::vector<double> values;
    std::vector<std::string> meterNames;
    std::vector<float> meterReadings;
    std::string preset;
    bool modified = false;
    // When set, only these calls are recorded (by their first word).
    std::vector<std::string> recordOnly;
    std::vector<std::string> calls;

    int paramIndex(const std::string& id) override;
    const ParameterSpec* paramSpec(int index) override;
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

private:
    void record(const std::string& call);
};

// A parameter with an id, a range and a default; the name is the id.
ParameterSpec makeParam(const std::string& id, double min = 0, double max = 1, double def = 0);
// A stepped parameter with these labels (min 0, max the last label's position, default 0).
ParameterSpec makeChoiceParam(const std::string& id, std::vector<std::string> labels);

}  // namespace orvane::gui::testing
