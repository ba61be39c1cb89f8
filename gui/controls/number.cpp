// The number box control: its builder draws the control and installs the callback that the
// frame update drives. Not built yet: a layout that uses it fails with a clear layout error.
#include "gui/gui_impl.h"

namespace orvane::gui {

void Gui::Impl::buildNumber(Layer& layer, const Json&, const std::string& path) {
    notAvailableYet(path + ".type", "the '" + layer.type + "' control");
}

}  // namespace orvane::gui
