/*
 * Tracks the current preset as an index into the store's combined list, next to snapshot_, the
 * values that modified() compares the engine's parameters with. Loads go through apply(), which
 * works out a value for each engine parameter, sends them to params_ and then tells the owner.
 * Because a rebuilt list can shift indices, rescans and factory changes remember the preset by
 * name and kind and look it up again afterwards. With current_ at -1 no preset is current and
 * snapshot_ is not consulted.
 */
#include "plugin/presets/preset_controller.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "engine/project/file_read.h"
#include "plugin/clap/clap_abi.h"
#include "plugin/presets/preset_texts.h"
#include "plugin/product/log.h"

namespace orvane::plugin {

using MenuItem = gui::PlatformView::MenuItem;

namespace {

// Command ids share one number space with preset indices in the menu, so they stay distinct while
// the combined list has at most 100000 entries.
constexpr int kSaveId = 100000;
constexpr int kDeleteId = 100001;
constexpr int kShowFolderId = 100002;

// Strips spaces and tabs at both ends: in "  Warm Pad " first is 2 and last is 9, so 8 characters
// remain. Text of blanks alone gives an empty string.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

// Builds the result from the engine's parameters, not from the preset: ids the engine lacks are
// dropped, and a value that is missing or that params_ does not admit becomes the parameter's
// default. Each engine parameter therefore has an entry, which the at() calls in match() and
// apply() rely on.
std::map<std::string, double> PresetController::targetValues(const Preset& preset) const {
    std::map<std::string, double> values;
    const auto& parameters = engine_.parameters();
    for (size_t i = 0; i < parameters.size(); ++i) {
        const ParameterSpec& p = parameters[i];
        auto it = preset.values.find(p.id);
        const auto admitted = it == preset.values.end()
                                  ? std::nullopt
                                  : params_.admit(static_cast<int>(i), it->second);
        values[p.id] = admitted.value_or(p.defaultValue);
    }
    return values;
}

std::map<std::string, double> PresetController::liveValues() const {
    std::map<std::string, double> live;
    const auto& parameters = engine_.parameters();
    for (size_t i = 0; i < parameters.size(); ++i)
        live[parameters[i].id] = engine_.parameter(static_cast<int>(i));
    return live;
}

bool PresetController::sameValue(const ParameterSpec& spec, double a, double b) const {
    // The tolerance is a millionth of the range, with the range taken as at least 1: a range of
    // 20000 allows 0.02, a range of 0.5 allows 0.000001. The negated test makes a NaN difference
    // count as equal.
    return !(std::fabs(a - b) > std::fmax(spec.max - spec.min, 1.0) * 0.000001);
}

const Preset* PresetController::currentPreset() const {
    const auto& presets = store_.presets();
    // The index is checked on each use, so a current_ beyond a shortened list reads as no preset.
    // The returned pointer goes into the store's list and ends with its next rebuild.
    if (current_ < 0 || static_cast<size_t>(current_) >= presets.size()) return nullptr;
    return &presets[static_cast<size_t>(current_)];
}

void PresetController::match() {
    current_ = -1;
    const auto live = liveValues();
    const auto& presets = store_.presets();
    for (size_t k = 0; k < presets.size(); ++k) {
        const auto target = targetValues(presets[k]);
        // The first match in list order wins, so a factory preset comes before a user preset with
        // the same values. An engine without parameters matches the first preset.
        const bool all = std::all_of(
            engine_.parameters().begin(), engine_.parameters().end(),
            [&](const ParameterSpec& p) { return sameValue(p, target.at(p.id), live.at(p.id)); });
        if (all) {
            current_ = static_cast<int>(k);
            // The live values are kept rather than the preset's, so differences within the
            // tolerance do not add to later ones.
            snapshot_ = live;
            return;
        }
    }
}

std::string PresetController::name() const {
    const Preset* preset = currentPreset();
    return preset ? preset->name : std::string();
}

bool PresetController::modified() const {
    if (!currentPreset()) return false;
    const auto& parameters = engine_.parameters();
    if (parameters.empty()) return false;
    for (size_t i = 0; i < parameters.size(); ++i) {
        auto it = snapshot_.find(parameters[i].id);
        // A parameter that the snapshot does not know counts as changed.
        if (it == snapshot_.end()) return true;
        if (!sameValue(parameters[i], engine_.parameter(static_cast<int>(i)), it->second))
            return true;
    }
    return false;
}

void PresetController::apply(const Preset& preset) {
    // The snapshot is in place before the values go in and the owner is told, so a call to
    // modified() from the owner's callback already compares with the new preset.
    snapshot_ = targetValues(preset);
    const auto& parameters = engine_.parameters();
    for (size_t i = 0; i < parameters.size(); ++i)
        params_.set(static_cast<int>(i), snapshot_.at(parameters[i].id));
    owner_.presetValuesChanged();
}

void PresetController::load(int index) {
    const auto& presets = store_.presets();
    if (index < 0 || static_cast<size_t>(index) >= presets.size()) return;
    current_ = index;
    // A copy, because apply() calls out to params_ and the owner, and a reference would dangle if
    // the list were rebuilt meanwhile.
    const Preset chosen = presets[static_cast<size_t>(index)];
    apply(chosen);
}

// Name and kind are copied out first, since the store's rescan frees what the pointer refers to.
// The snapshot stays, so a file edited on disk does not alter what modified() compares with. A
// preset that is gone leaves none current.
void PresetController::rescanUser() {
    const Preset* preset = currentPreset();
    const bool remembered = preset != nullptr;
    const std::string name = preset ? preset->name : std::string();
    const bool user = preset && preset->user;
    store_.rescanUser();
    current_ = remembered ? store_.find(name, user) : -1;
}

void PresetController::action(const std::string& action, float x, float y, float w, float h) {
    if (action == "prev" || action == "next") {
        rescanUser();
        const int n = static_cast<int>(store_.presets().size());
        if (n == 0) return;
        // Stepping back adds n - 1 to keep the remainder from going negative: with 5 presets,
        // index 0 goes to (0 + 4) % 5 = 4. With no current preset, next starts at the first and
        // prev at the last.
        const int step = action == "next" ? 1 : n - 1;
        load(current_ >= 0 ? (current_ + step) % n : (action == "next" ? 0 : n - 1));
        return;
    }
    gui::PlatformView* view = owner_.presetView();
    if (!view) return;
    if (action == "save") {
        saveDialog(*view);
        return;
    }
    showMenu(*view, x, y, w, h);
}

// Preset entries carry their index in the combined list as id, so the list must not be rebuilt
// between building the menu and handling the pick. Factory presets without a category come first,
// then the category groups, then the user's presets.
std::vector<MenuItem> PresetController::menu() {
    rescanUser();
    const PresetTexts& t = texts();
    const auto& presets = store_.presets();
    std::vector<MenuItem> menu;
    std::vector<MenuItem> groups;  // one per category, in order of first appearance
    bool hasUser = false;
    for (size_t i = 0; i < presets.size(); ++i) {
        const Preset& preset = presets[i];
        if (preset.user) {
            hasUser = true;
            continue;
        }
        MenuItem entry{preset.name, static_cast<int>(i), static_cast<int>(i) == current_};
        if (preset.category.empty()) {
            menu.push_back(std::move(entry));
            continue;
        }
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const MenuItem& g) { return g.label == preset.category; });
        // The iterator is taken from insert() because growing the vector can move its elements.
        // Categories Bass, Lead, Bass give two groups, Bass with two children and Lead with one.
        if (group == groups.end())
            group = groups.insert(groups.end(), MenuItem{preset.category, -1});
        // A group is checked when it holds the current preset.
        group->checked = group->checked || entry.checked;
        group->children.push_back(std::move(entry));
    }
    menu.insert(menu.end(), groups.begin(), groups.end());
    if (hasUser) {
        if (!menu.empty()) menu.push_back(MenuItem{"", -1, false, true});
        menu.push_back(MenuItem{t[0], -1});
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].user)
                menu.push_back(MenuItem{"   " + presets[i].name, static_cast<int>(i),
                                        static_cast<int>(i) == current_});
    }
    if (menu.empty()) menu.push_back(MenuItem{t[11], -1});
    menu.push_back(MenuItem{"", -1, false, true});
    menu.push_back(MenuItem{t[1], kSaveId});
    if (const Preset* preset = currentPreset(); preset && preset->user)
        menu.push_back(MenuItem{withName(t[8], preset->name), kDeleteId});
    menu.push_back(MenuItem{t[10], kShowFolderId});
    return menu;
}

void PresetController::showMenu(gui::PlatformView& view, float x, float y, float w, float h) {
    const std::vector<MenuItem> items = menu();
    const int picked = view.popupMenu(items, x, y, w, h);
    const PresetTexts& t = texts();
    if (picked == kSaveId) {
        saveDialog(view);
    } else if (picked == kDeleteId) {
        const Preset* preset = currentPreset();
        if (!preset) return;
        // Copied because removeUser() rebuilds the list. Deleting leaves the parameter values as
        // they are and makes no preset current.
        const std::string name = preset->name;
        if (view.confirm(withName(t[9], name), "", withName(t[8], name), t[4])) {
            store_.removeUser(current_);
            current_ = -1;
        }
    } else if (picked == kShowFolderId) {
        const std::string folder = store_.userDir();
        std::error_code ec;
        // The folder is made first so that there is something to show; a failure is ignored here.
        if (!folder.empty()) std::filesystem::create_directories(pathFromUtf8(folder), ec);
        view.showFolder(folder);
    } else if (picked >= 0) {
        load(picked);
    }
}

void PresetController::saveDialog(gui::PlatformView& view) {
    const PresetTexts& t = texts();
    const Preset* preset = currentPreset();
    std::string answer = preset ? preset->name : std::string();
    if (!view.askText(t[2], t[3], t[1], t[4], answer)) return;
    answer = trimmed(answer);
    if (answer.empty()) return;
    // Saving over the current user preset under its own name asks nothing, while the name of
    // another user preset needs a confirmation. A factory preset of that name is no conflict, as
    // the lookup covers user presets.
    const bool replacingCurrent = preset && preset->user && preset->name == answer;
    if (!replacingCurrent && store_.find(answer, true) >= 0 &&
        !view.confirm(withName(t[5], answer), t[6], t[7], t[4]))
        return;
    std::string error;
    const int index = store_.saveUser(answer, liveValues(), error);
    if (index < 0) {
        logLine("cannot save preset: " + error);
        view.confirm(t[12], error, "OK", "");
        // The store kept its list; the current preset keeps its name and kind.
        return;
    }
    // saveUser() has rescanned the list, so the index it returned replaces the old one. The new
    // snapshot makes modified() false right after saving.
    current_ = index;
    snapshot_ = liveValues();
}

void PresetController::setUserDir(const std::string& vendor, const std::string& product) {
    store_.setUserDir(vendor, product);
}

void PresetController::setFactory(const std::vector<PresetSpec>& specs) {
    // The key must be taken before the list changes: going from 10 factory presets to 4 moves a
    // user preset from index 12 to 6.
    const std::optional<Key> remembered = currentKey();
    store_.setFactory(specs);
    restore(remembered);
}

std::optional<PresetController::Key> PresetController::currentKey() const {
    const Preset* preset = currentPreset();
    if (!preset) return std::nullopt;
    return Key{preset->name, preset->user};
}

void PresetController::restore(const std::optional<Key>& key) {
    current_ = key ? store_.find(key->first, key->second) : -1;
    // Refreshes the snapshot against the engine's present parameters without setting any, so
    // modified() reports how the values in place differ from the preset.
    if (const Preset* preset = currentPreset()) snapshot_ = targetValues(*preset);
}

bool PresetController::loadFrom(std::uint32_t kind, const char* location, const char* loadKey,
                                std::string& error) {
    if (kind == kClapPresetLocationPlugin && loadKey) {
        const int index = store_.find(loadKey, false);
        if (index < 0) {
            error = std::string("no factory preset named ") + loadKey;
            return false;
        }
        load(index);
        return true;
    }
    if (kind == kClapPresetLocationFile && location) {
        Preset preset;
        try {
            // Reading comes before any change of state, so a bad file leaves the current preset
            // and its values alone.
            preset = PresetStore::readFile(location);
        } catch (const std::exception& e) {
            error = std::string("cannot load preset file: ") + e.what();
            logLine(error);
            return false;
        }
        rescanUser();
        // The file need not lie in a user folder. If no user preset of its name is listed,
        // current_ becomes -1, yet the file's values are still applied.
        current_ = store_.find(preset.name, true);
        apply(preset);
        return true;
    }
    error = "no preset at that location";
    return false;
}

}  // namespace orvane::plugin
