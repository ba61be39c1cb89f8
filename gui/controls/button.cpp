// The button and switch control: one child layer per state, lowest value first; the value
// shows exactly one of them.
#include <vector>

#include "gui/controls/control_geometry.h"
#include "gui/gui_impl.h"

namespace orvane::gui {

void Gui::Impl::buildButton(Layer& layer, const Json& json, const std::string& path, Build& build) {
    layer.kind = ControlKind::Button;
    layer.param = paramFor(json, path, true, "param");
    layer.momentary = str(json, "mode", "toggle", path) == "momentary";

    std::vector<Layer*> states;
    if (!json.contains("states")) {
        // Two pills: off, then on; reported under the button's own path.
        for (const char* fill : {"#2a2d33", "#7c3aed"})
            states.push_back(buildLayer({{"type", "rect"},
                                         {"w", layer.w},
                                         {"h", layer.h},
                                         {"radius", layer.h * 0.5f},
                                         {"fill", fill}},
                                        path, &layer, build));
    } else {
        const Json& given = json["states"];
        if (!given.is_array() || given.size() < 2)
            fail(path + ".states", "needs one layer per state (at least two)");
        for (size_t i = 0; i < given.size(); ++i)
            states.push_back(
                buildLayer(given[i], path + ".states[" + std::to_string(i) + "]", &layer, build));
    }

    layer.onNorm = [states = std::move(states)](float n) {
        const int shown = stepIndex(static_cast<int>(states.size()), n);
        for (size_t i = 0; i < states.size(); ++i) {
            const bool visible = static_cast<int>(i) == shown;
            states[i]->visible = visible;
            states[i]->scene->visible(visible);
        }
    };
}

}  // namespace orvane::gui
