/*
 * Stands in for a plug-in host by answering the renderer from vectors a test can fill and change
 * directly. Parameters live in two parallel vectors, specs and values, and meters in two more,
 * names and readings; an index or slot is a position in them, so both halves must grow together.
 * Each override logs its call first and answers afterwards, which means a bad index still leaves a
 * line in the log. An edit lands in the same vector that later value reads use.
 */
#include "gui/testing/recording_host.h"

#include <algorithm>
#include <sstream>

#include "engine/testing/project_builder.h"

namespace orvane::gui::testing {

namespace {
// Default stream formatting keeps six significant digits and drops trailing zeros: 1.0 becomes "1"
// and 1.0 / 3 becomes "0.333333". Expected lines in tests must be written that way.
std::string numberText(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace

// Returns by value, so the spec is copied out before the temporary builder goes away.
ParameterSpec makeParam(const std::string& id, double min, double max, double def) {
    return orvane::testing::ProjectBuilder(true)
        .control(id, min, max, def)
        .project()
        .parameters.back();
}

ParameterSpec makeChoiceParam(const std::string& id, std::vector<std::string> labels) {
    // Three labels give the range 0 to 2. The count is turned into a double before the
    // subtraction, so an empty list gives a maximum of -1 instead of a wrapped unsigned number.
    ParameterSpec spec = makeParam(id, 0, static_cast<double>(labels.size()) - 1, 0);
    spec.labels = std::move(labels);
    return spec;
}

RecordingHost::RecordingHost(std::vector<ParameterSpec> ps) {
    // Goes through addParam so that each spec also gets its entry in `values`.
    for (auto& p : ps) addParam(std::move(p));
}

int RecordingHost::addParam(ParameterSpec spec) {
    values.push_back(spec.defaultValue);
    params.push_back(std::move(spec));
    return static_cast<int>(params.size()) - 1;
}

int RecordingHost::addMeter(const std::string& name, float reading) {
    meterNames.push_back(name);
    meterReadings.push_back(reading);
    return static_cast<int>(meterNames.size()) - 1;
}

// The filter compares the whole first word: "performEdit 2 0.5" is looked up as "performEdit". A
// call without a space, such as "presetName", is compared in full. Filtering affects the log
// alone; the caller still does its work.
void RecordingHost::record(const std::string& call) {
    if (!recordOnly.empty()) {
        const std::string word = call.substr(0, call.find(' '));
        if (std::find(recordOnly.begin(), recordOnly.end(), word) == recordOnly.end()) return;
    }
    calls.push_back(call);
}

int RecordingHost::paramIndex(const std::string& id) {
    record("paramIndex " + id);
    // With duplicate ids the first one added wins.
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].id == id) return static_cast<int>(i);
    return -1;
}

const ParameterSpec* RecordingHost::paramSpec(int index) {
    record("paramSpec " + std::to_string(index));
    if (index < 0 || index >= static_cast<int>(params.size())) return nullptr;
    // Points into `params`, so adding a parameter afterwards can leave it dangling.
    return &params[static_cast<size_t>(index)];
}

double RecordingHost::paramValue(int index) {
    record("paramValue " + std::to_string(index));
    if (index < 0 || index >= static_cast<int>(values.size())) return 0;
    return values[static_cast<size_t>(index)];
}

void RecordingHost::beginEdit(int index) { record("beginEdit " + std::to_string(index)); }

// The value is stored as given, not clamped to the spec's range, and in full precision even though
// the logged text is rounded.
void RecordingHost::performEdit(int index, double value) {
    record("performEdit " + std::to_string(index) + " " + numberText(value));
    if (index >= 0 && index < static_cast<int>(values.size()))
        values[static_cast<size_t>(index)] = value;
}

void RecordingHost::endEdit(int index) { record("endEdit " + std::to_string(index)); }

std::string RecordingHost::paramText(int index, double value) {
    record("paramText " + std::to_string(index) + " " + numberText(value));
    if (index < 0 || index >= static_cast<int>(params.size())) return "";
    // Formats the value passed in, not the stored one.
    return formatParameter(params[static_cast<size_t>(index)], value);
}

int RecordingHost::meterSlot(const std::string& name) {
    record("meterSlot " + name);
    for (size_t i = 0; i < meterNames.size(); ++i)
        if (meterNames[i] == name) return static_cast<int>(i);
    return -1;
}

float RecordingHost::readMeter(int slot) {
    record("readMeter " + std::to_string(slot));
    if (slot < 0 || slot >= static_cast<int>(meterReadings.size())) return 0;
    return meterReadings[static_cast<size_t>(slot)];
}

std::string RecordingHost::presetName() {
    record("presetName");
    return preset;
}

bool RecordingHost::presetModified() {
    record("presetModified");
    return modified;
}

void RecordingHost::presetAction(const std::string& action, float x, float y, float w, float h) {
    record("presetAction " + action + " " + numberText(x) + " " + numberText(y) + " " +
           numberText(w) + " " + numberText(h));
}

// Logs the request and nothing more: no menu opens and the parameter keeps its value.
void RecordingHost::choiceMenu(int index, float x, float y, float w, float h) {
    record("choiceMenu " + std::to_string(index) + " " + numberText(x) + " " + numberText(y) + " " +
           numberText(w) + " " + numberText(h));
}

}  // namespace orvane::gui::testing
