/*
 * Keeps one combined preset list with factory presets first, and rebuilds it when the factory set
 * is replaced, so an index obtained earlier may then point at another preset.
 */
#include "plugin/preset_store.h"

namespace orvane::plugin {

void PresetStore::setFactory(const std::vector<PresetSpec>& specs) {
    factoryPresets_.clear();
    for (const PresetSpec& spec : specs)
        factoryPresets_.push_back(Preset{spec.name, spec.category, spec.values, false, ""});
    rebuild();
}

void PresetStore::rebuild() {
    // Rebuilding replaces the elements, so references into presets() end here.
    presets_ = factoryPresets_;
    presets_.insert(presets_.end(), userPresets_.begin(), userPresets_.end());
}

int PresetStore::find(const std::string& name, bool user) const {
    for (size_t i = 0; i < presets_.size(); ++i)
        if (presets_[i].user == user && presets_[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace orvane::plugin
