// The button and switch control: its builder draws the control and installs the callback that the
// frame update drives. Not built yet: a layout that uses it fails with a clear layout error.
#include "gui/gui_impl.h"

namespace orvane::gui {

void Gui::Impl::buildButton(Layer& layer, const Json&, const std::string& path, Build&) {
    notAvailableYet(path + ".type", "the '" + layer.type + "' control");
}

}  // namespace orvane::gui
