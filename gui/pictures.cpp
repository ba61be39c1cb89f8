// Pictures (PNG, JPEG, SVG files and inline SVG markup), their fitting into a layer's box, and
// Lottie animations. Only the test for a picture key is built yet; loading fails with a clear
// layout error.
#include "gui/gui_impl.h"

namespace orvane::gui {

bool Gui::Impl::hasPicture(const Json& json, const char* key) {
    if (std::string(key) != "base" && json.is_object() && json.contains("svg")) return true;
    if (!json.is_object()) return false;
    const auto it = json.find(key);
    return it != json.end() && it->is_string() && !it->get<std::string>().empty();
}

tvg::Paint* Gui::Impl::loadPicture(const std::string&, const std::string& path) {
    notAvailableYet(path, "loading pictures");
}

tvg::Paint* Gui::Impl::loadInlineSvg(const std::string&, const std::string& path) {
    notAvailableYet(path, "inline SVG");
}

tvg::Paint* Gui::Impl::naturalPicture(const Json&, const std::string& path, const char*) {
    notAvailableYet(path, "loading pictures");
}

tvg::Paint* Gui::Impl::placed(tvg::Picture* picture, float x, float y, float w, float h) {
    picture->size(w, h);
    picture->translate(x, y);
    return picture;
}

tvg::Paint* Gui::Impl::fittedPicture(const Json&, float, float, const std::string& path) {
    notAvailableYet(path, "loading pictures");
}

tvg::Animation* Gui::Impl::loadLottie(const Json&, float, float, const std::string& path, Build&) {
    notAvailableYet(path, "loading Lottie animations");
}

}  // namespace orvane::gui
