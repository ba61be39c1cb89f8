// The plug-in's side of presets and of its editor's popups: the GUI host's
// preset operations (the editor's menus and dialogs count as open while they
// run), the popup of a stepped parameter, and the host's preset-load
// extension, whose failures reach the host. Main thread only.
#include <cmath>

#include "plugin/object/plugin.h"

namespace orvane::plugin {

using MenuItem = gui::PlatformView::MenuItem;

namespace {

// Counts a menu or dialog of the editor as open for its scope.
class ModalScope {
public:
    explicit ModalScope(int& open) : open_(open) { ++open_; }
    ~ModalScope() { --open_; }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    int& open_;
};

}  // namespace

void Plugin::setView(std::unique_ptr<gui::PlatformView> view) { view_ = std::move(view); }

gui::PlatformView* Plugin::presetView() { return view_.get(); }

void Plugin::presetValuesChanged() {
    if (hostParams_ && hostParams_->rescan) hostParams_->rescan(host_, kClapParamRescanValues);
    if (hostState_ && hostState_->markDirty) hostState_->markDirty(host_);
}

std::string Plugin::presetName() { return presets_.name(); }

bool Plugin::presetModified() { return presets_.modified(); }

void Plugin::presetAction(const std::string& action, float x, float y, float w, float h) {
    const ModalScope modal(modalOpen_);
    presets_.action(action, x, y, w, h);
}

void Plugin::choiceMenu(int index, float x, float y, float w, float h) {
    const ModalScope modal(modalOpen_);
    const ParameterSpec* spec = paramSpec(index);
    if (!spec || spec->labels.empty() || !view_) return;
    const double current = std::round(engine_.parameter(index) - spec->min);
    std::vector<MenuItem> items;
    for (size_t i = 0; i < spec->labels.size(); ++i)
        items.push_back(
            MenuItem{spec->labels[i], static_cast<int>(i), static_cast<double>(i) == current});
    const int picked = view_->popupMenu(items, x, y, w, h);
    if (picked < 0) return;
    beginEdit(index);
    performEdit(index, spec->min + picked);
    endEdit(index);
}

bool Plugin::loadPresetFrom(std::uint32_t kind, const char* location, const char* loadKey) {
    std::string error;
    if (presets_.loadFrom(kind, location, loadKey, error)) return true;
    // A load the host asked for and that failed is told to the host too.
    if (hostPresetLoad_ && hostPresetLoad_->onError)
        hostPresetLoad_->onError(host_, kind, location, loadKey, 0, error.c_str());
    return false;
}

}  // namespace orvane::plugin
