// The presets of one plug-in instance: the factory presets of the loaded
// project followed by the user's preset files, addressed by their index in
// one combined list. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/project/project.h"

namespace orvane::plugin {

struct Preset {
    std::string name;
    std::string category;
    std::map<std::string, double> values;  // by parameter id
    bool user = false;
    std::string path;  // the user preset's file; "" for a factory preset
};

class PresetStore {
public:
    // Replaces the factory presets with copies of the project's, in project order.
    void setFactory(const std::vector<PresetSpec>& specs);
    // presets() = factory presets followed by user presets.
    void rebuild();

    // Index of the first preset with exactly this name and kind; -1 when none.
    int find(const std::string& name, bool user) const;

    const std::vector<Preset>& presets() const { return presets_; }

private:
    std::vector<Preset> factoryPresets_;
    std::vector<Preset> userPresets_;
    std::vector<Preset> presets_;
};

}  // namespace orvane::plugin
