// The presets as a musician meets them: the current preset and whether the
// values still match it, previous and next, the preset menu with save, delete
// and reveal, the save dialog, applying a preset, and loads that the host asks
// for by location. Values go in through the plug-in's ParamValues. Main
// thread only; no locks.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "plugin/params/param_values.h"
#include "plugin/presets/preset_store.h"
#include "plugin/view/platform_view.h"

namespace orvane::plugin {

class PresetController {
public:
    // What the controller needs of its plug-in.
    class Owner {
    public:
        virtual ~Owner() = default;
        // The editor's view for menus and dialogs; null while none is open.
        virtual gui::PlatformView* presetView() = 0;
        // A preset's values went in: the host is to read them again.
        virtual void presetValuesChanged() = 0;
    };

    // A preset by name and kind, as saved states and reloads remember it.
    using Key = std::pair<std::string, bool>;

    PresetController(const Engine& engine, ParamValues& params, Owner& owner)
        : engine_(engine), params_(params), owner_(owner) {}

    // The user preset folders of a vendor and product (PresetStore::setUserDir).
    void setUserDir(const std::string& vendor, const std::string& product);
    // The factory presets of the project the engine now plays. The current
    // preset stays current when one of its name and kind is still listed.
    void setFactory(const std::vector<PresetSpec>& specs);

    // Makes the first preset whose values the parameters hold current; none
    // when no preset matches.
    void match();
    // Makes preset `index` current and applies it; out of range does nothing.
    void load(int index);
    // The host's preset-load: a factory preset by name (location kind
    // plug-in, the load key) or a preset file (kind file, the location).
    // False with `error` set when nothing was loaded.
    bool loadFrom(std::uint32_t kind, const char* location, const char* loadKey,
                  std::string& error);
    // "prev", "next", "save", or any other text for the preset menu, which
    // opens under the box (design units). Needs a view except prev and next.
    void action(const std::string& action, float x, float y, float w, float h);

    std::string name() const;
    // Whether a parameter moved away from the current preset's values.
    bool modified() const;
    int current() const { return current_; }
    // The current preset's name and kind; empty when none is current.
    std::optional<Key> currentKey() const;
    // Makes the preset of this name and kind current without applying it (a
    // saved state brings the values); none when the key is empty or unlisted.
    void restore(const std::optional<Key>& key);

    PresetStore& store() { return store_; }

private:
    std::map<std::string, double> targetValues(const Preset& preset) const;
    std::map<std::string, double> liveValues() const;
    bool sameValue(const ParameterSpec& spec, double a, double b) const;
    const Preset* currentPreset() const;
    void apply(const Preset& preset);
    void rescanUser();
    std::vector<gui::PlatformView::MenuItem> menu();
    void showMenu(gui::PlatformView& view, float x, float y, float w, float h);
    void saveDialog(gui::PlatformView& view);

    const Engine& engine_;
    ParamValues& params_;
    Owner& owner_;
    PresetStore store_;
    int current_ = -1;
    std::map<std::string, double> snapshot_;  // the values of the current preset
};

}  // namespace orvane::plugin
