// "bind": layer properties driven by parameters and meters. Reading is not built yet (a layout
// with "bind" fails with a clear layout error), so layers carry no bindings to evaluate.
#include "gui/gui_impl.h"

namespace orvane::gui {

void Gui::Impl::parseBindings(Layer&, const Json&, const std::string& path) {
    notAvailableYet(path, "bindings");
}

void Gui::Impl::evaluateBindings(Layer&) {}

}  // namespace orvane::gui
