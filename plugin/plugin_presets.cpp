// The plug-in's preset behaviour: the current preset and whether the values
// still match it, previous and next, the preset menu with save, delete and
// reveal, the save dialog, the popup of a stepped parameter, applying a
// preset, and the preset-load extension. Main thread only.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "engine/project/file_read.h"
#include "plugin/log.h"
#include "plugin/plugin.h"
#include "plugin/preset_texts.h"

namespace orvane::plugin {

using MenuItem = gui::PlatformView::MenuItem;

namespace {

// Menu ids share one number space: a preset's id is its index in the store, so the commands start
// far above any expected index, and -1 marks lines that do nothing.
constexpr int kSaveId = 100000;
constexpr int kDeleteId = 100001;
constexpr int kShowFolderId = 100002;

// Removes blanks and tabs at both ends and keeps those inside. Text of nothing else gives an empty
// string, which the save dialog takes as no name.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

void Plugin::setView(std::unique_ptr<gui::PlatformView> view) { view_ = std::move(view); }

// One value for each parameter of the engine: the preset's own if params_ admits it, otherwise the
// default. A preset that lacks a parameter thus resets it, and ids the project does not have are
// ignored.
std::map<std::string, double> Plugin::targetValues(const Preset& preset) const {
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

std::map<std::string, double> Plugin::liveValues() const {
    std::map<std::string, double> live;
    const auto& parameters = engine_.parameters();
    for (size_t i = 0; i < parameters.size(); ++i)
        live[parameters[i].id] = engine_.parameter(static_cast<int>(i));
    return live;
}

// The tolerance is a millionth of the range, with the range taken as at least 1. For 20 to 20000
// that is about 0.02; for 0 to 0.5 it is 0.000001.
bool Plugin::sameValue(const ParameterSpec& spec, double a, double b) const {
    return !(std::fabs(a - b) > std::fmax(spec.max - spec.min, 1.0) * 0.000001);
}

// The pointer leads into the store's list, so it must not be kept across a call that changes that
// list. An index outside the list counts as no preset.
const Preset* Plugin::current() const {
    const auto& presets = presetStore_.presets();
    if (currentPreset_ < 0 || static_cast<size_t>(currentPreset_) >= presets.size()) return nullptr;
    return &presets[static_cast<size_t>(currentPreset_)];
}

// Finds which preset the live values correspond to; the first match wins, and without one there is
// no current preset. The snapshot takes the live values, not the preset's, so presetModified
// starts from an exact match.
void Plugin::matchPreset() {
    currentPreset_ = -1;
    const auto live = liveValues();
    const auto& presets = presetStore_.presets();
    for (size_t k = 0; k < presets.size(); ++k) {
        const auto target = targetValues(presets[k]);
        // Both maps are built from the same parameter list, so at() finds every id.
        const bool all = std::all_of(
            engine_.parameters().begin(), engine_.parameters().end(),
            [&](const ParameterSpec& p) { return sameValue(p, target.at(p.id), live.at(p.id)); });
        if (all) {
            currentPreset_ = static_cast<int>(k);
            presetSnapshot_ = live;
            return;
        }
    }
}

std::string Plugin::presetName() {
    const Preset* preset = current();
    return preset ? preset->name : std::string();
}

// Compares with the snapshot taken when the preset became current, not with the preset itself.
// Without a current preset nothing counts as modified.
bool Plugin::presetModified() {
    if (!current()) return false;
    const auto& parameters = engine_.parameters();
    if (parameters.empty()) return false;
    for (size_t i = 0; i < parameters.size(); ++i) {
        auto it = presetSnapshot_.find(parameters[i].id);
        // A parameter that the snapshot does not know, as after a reload with a new list, counts
        // as a change.
        if (it == presetSnapshot_.end()) return true;
        if (!sameValue(parameters[i], engine_.parameter(static_cast<int>(i)), it->second))
            return true;
    }
    return false;
}

// Sets the values and the snapshot but not currentPreset_, which the caller sets first. The host
// is told after all values are in, so it reads the complete preset when it asks again.
void Plugin::applyPreset(const Preset& preset) {
    presetSnapshot_ = targetValues(preset);
    const auto& parameters = engine_.parameters();
    for (size_t i = 0; i < parameters.size(); ++i)
        params_.set(static_cast<int>(i), presetSnapshot_.at(parameters[i].id));
    if (hostParams_ && hostParams_->rescan) hostParams_->rescan(host_, kClapParamRescanValues);
    if (hostState_ && hostState_->markDirty) hostState_->markDirty(host_);
}

void Plugin::loadPreset(int index) {
    const auto& presets = presetStore_.presets();
    if (index < 0 || static_cast<size_t>(index) >= presets.size()) return;
    currentPreset_ = index;
    // A copy, so the preset stays whole even if the store's list changes while applyPreset calls
    // the host.
    const Preset chosen = presets[static_cast<size_t>(index)];
    applyPreset(chosen);
}

// Reading the user's folder again can shift indexes, so the current preset is found again by name
// and kind. Both are copied before the rescan, which may invalidate the pointer.
void Plugin::rescanUserPresets() {
    const Preset* preset = current();
    const bool remembered = preset != nullptr;
    const std::string name = preset ? preset->name : std::string();
    const bool user = preset && preset->user;
    presetStore_.rescanUser();
    currentPreset_ = remembered ? presetStore_.find(name, user) : -1;
}

namespace {

// Counts a menu or dialog of the editor as open for its scope.
class ModalScope {
public:
    explicit ModalScope(int& open) : open_(open) { ++open_; }
    ~ModalScope() { --open_; }
    // A copy would lower the counter a second time without having raised it.
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    int& open_;
};

}  // namespace

void Plugin::presetAction(const std::string& action, float x, float y, float w, float h) {
    // Lowered again on every way out, including the early returns.
    const ModalScope modal(modalOpen_);
    if (action == "prev" || action == "next") {
        rescanUserPresets();
        const int n = static_cast<int>(presetStore_.presets().size());
        if (n == 0) return;
        // Going back is a step of n - 1, which avoids a negative remainder: with 5 presets, from
        // 0, (0 + 4) % 5 = 4. Without a current preset, next starts at the first and prev at the
        // last.
        const int step = action == "next" ? 1 : n - 1;
        loadPreset(currentPreset_ >= 0 ? (currentPreset_ + step) % n
                                       : (action == "next" ? 0 : n - 1));
        return;
    }
    if (!view_) return;
    if (action == "save") {
        savePresetDialog();
        return;
    }
    showPresetMenu(x, y, w, h);
}

// Builds the list in four parts: factory presets without a category, one submenu per category, the
// user's presets, then the commands. The rescan comes first so that the ids and the check marks
// refer to the list as it is now.
std::vector<MenuItem> Plugin::presetMenu() {
    rescanUserPresets();
    const PresetTexts& t = texts();
    const auto& presets = presetStore_.presets();
    std::vector<MenuItem> menu;
    std::vector<MenuItem> groups;  // one per category, in order of first appearance
    bool hasUser = false;
    for (size_t i = 0; i < presets.size(); ++i) {
        const Preset& preset = presets[i];
        if (preset.user) {
            hasUser = true;
            continue;
        }
        MenuItem entry{preset.name, static_cast<int>(i), static_cast<int>(i) == currentPreset_};
        if (preset.category.empty()) {
            menu.push_back(std::move(entry));
            continue;
        }
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const MenuItem& g) { return g.label == preset.category; });
        // insert may move the groups in memory, so the iterator it returns replaces the old one.
        if (group == groups.end())
            group = groups.insert(groups.end(), MenuItem{preset.category, -1});
        // A category is marked when the current preset is inside it, so it can be seen without
        // opening the submenu.
        group->checked = group->checked || entry.checked;
        group->children.push_back(std::move(entry));
    }
    menu.insert(menu.end(), groups.begin(), groups.end());
    if (hasUser) {
        if (!menu.empty()) menu.push_back(MenuItem{"", -1, false, true});
        // A heading: its id of -1 matches no branch in showPresetMenu, so picking it does nothing.
        menu.push_back(MenuItem{t[0], -1});
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].user)
                menu.push_back(MenuItem{"   " + presets[i].name, static_cast<int>(i),
                                        static_cast<int>(i) == currentPreset_});
    }
    if (menu.empty()) menu.push_back(MenuItem{t[11], -1});
    menu.push_back(MenuItem{"", -1, false, true});
    menu.push_back(MenuItem{t[1], kSaveId});
    // Only a user preset can be deleted, so the command is absent for a factory preset or when
    // none is current.
    if (const Preset* preset = current(); preset && preset->user)
        menu.push_back(MenuItem{withName(t[8], preset->name), kDeleteId});
    menu.push_back(MenuItem{t[10], kShowFolderId});
    return menu;
}

void Plugin::showPresetMenu(float x, float y, float w, float h) {
    const std::vector<MenuItem> menu = presetMenu();
    const int picked = view_->popupMenu(menu, x, y, w, h);
    const PresetTexts& t = texts();
    if (picked == kSaveId) {
        savePresetDialog();
    } else if (picked == kDeleteId) {
        const Preset* preset = current();
        if (!preset) return;
        // Copied because the name is needed for both texts of the question.
        const std::string name = preset->name;
        if (view_->confirm(withName(t[9], name), "", withName(t[8], name), t[4])) {
            presetStore_.removeUser(currentPreset_);
            // The removed preset's index may now belong to another one. The parameter values stay
            // as they are.
            currentPreset_ = -1;
        }
    } else if (picked == kShowFolderId) {
        const std::string folder = presetStore_.userDir();
        std::error_code ec;
        // Creates the folder if it is not there yet, so there is something to show. A failure is
        // ignored and the view is still asked.
        if (!folder.empty()) std::filesystem::create_directories(pathFromUtf8(folder), ec);
        view_->showFolder(folder);
    } else if (picked >= 0) {
        loadPreset(picked);
    }
}

void Plugin::savePresetDialog() {
    if (!view_) return;
    const PresetTexts& t = texts();
    const Preset* preset = current();
    std::string answer = preset ? preset->name : std::string();
    if (!view_->askText(t[2], t[3], t[1], t[4], answer)) return;
    answer = trimmed(answer);
    if (answer.empty()) return;
    // Saving the current user preset under its own name overwrites it without a question. Any
    // other name that a user preset already has needs a confirmation first.
    const bool replacingCurrent = preset && preset->user && preset->name == answer;
    if (!replacingCurrent && presetStore_.find(answer, true) >= 0 &&
        !view_->confirm(withName(t[5], answer), t[6], t[7], t[4]))
        return;
    std::string error;
    const int index = presetStore_.saveUser(answer, liveValues(), error);
    if (index < 0) {
        logLine("cannot save preset: " + error);
        view_->confirm(t[12], error, "OK", "");
        // The store kept its list; the current preset keeps its name and kind.
        return;
    }
    currentPreset_ = index;
    // The saved values become the reference, so presetModified reports no change straight after
    // saving.
    presetSnapshot_ = liveValues();
}

void Plugin::choiceMenu(int index, float x, float y, float w, float h) {
    const ModalScope modal(modalOpen_);
    const ParameterSpec* spec = paramSpec(index);
    if (!spec || spec->labels.empty() || !view_) return;
    // Labels stand for whole steps from the minimum: with min 2 and value 4 the entry at index 2
    // is checked. Rounding absorbs a value slightly off its step.
    const double current = std::round(engine_.parameter(index) - spec->min);
    std::vector<MenuItem> items;
    for (size_t i = 0; i < spec->labels.size(); ++i)
        items.push_back(
            MenuItem{spec->labels[i], static_cast<int>(i), static_cast<double>(i) == current});
    const int picked = view_->popupMenu(items, x, y, w, h);
    if (picked < 0) return;
    // The change lies between a begin and an end so that it forms one complete edit. A cancelled
    // menu has already returned and starts none.
    beginEdit(index);
    performEdit(index, spec->min + picked);
    endEdit(index);
}

bool Plugin::loadPresetFrom(std::uint32_t kind, const char* location, const char* loadKey) {
    // A load the host asked for and that failed is told to the host too.
    auto failed = [&](const std::string& message) {
        if (hostPresetLoad_ && hostPresetLoad_->onError)
            hostPresetLoad_->onError(host_, kind, location, loadKey, 0, message.c_str());
        return false;
    };
    if (kind == kClapPresetLocationPlugin && loadKey) {
        // The load key is the name of a factory preset; a user preset of the same name is not
        // considered.
        const int index = presetStore_.find(loadKey, false);
        if (index < 0) return failed(std::string("no factory preset named ") + loadKey);
        loadPreset(index);
        return true;
    }
    if (kind == kClapPresetLocationFile && location) {
        Preset preset;
        try {
            // The file is read before anything changes, so an unreadable one leaves the current
            // preset and all values alone.
            preset = PresetStore::readFile(location);
        } catch (const std::exception& e) {
            const std::string message = std::string("cannot load preset file: ") + e.what();
            logLine(message);
            return failed(message);
        }
        rescanUserPresets();
        // Searched after the rescan, so a file just added to the user's folder is found. If no
        // user preset has that name the index is -1: the values still apply, but no preset is
        // shown as current.
        currentPreset_ = presetStore_.find(preset.name, true);
        applyPreset(preset);
        return true;
    }
    return failed("no preset at that location");
}

}  // namespace orvane::plugin
