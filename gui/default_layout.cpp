// The layout generated for a project without one. Not built yet: the generated layout is the
// default design size with no layers (only the background).
#include "gui/gui_impl.h"

namespace orvane::gui {

Json Gui::defaultLayout(const Project&) {
    return Json{{"size", {600, 400}}, {"layers", Json::array()}};
}

Json Gui::controlCell(const ParameterSpec&, float) { return Json::array(); }

Json Gui::presetBar(float x, float y, float w, float h) {
    return Json{{"type", "group"}, {"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

}  // namespace orvane::gui
