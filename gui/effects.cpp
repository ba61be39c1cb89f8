// Layer effects ("effects": blur, drop shadow, fill, tint, tritone as scene effects) and the
// backgrounds of box-shaped controls. Not built yet: a layout that uses them fails with a clear
// layout error.
#include "gui/gui_impl.h"

namespace orvane::gui {

void Gui::Impl::parseEffects(tvg::Scene*, const Json&, const std::string& path) {
    notAvailableYet(path, "layer effects");
}

void Gui::Impl::addBackground(Layer&, const Json&, const std::string& path, const char*, float) {
    notAvailableYet(path, "control backgrounds");
}

}  // namespace orvane::gui
