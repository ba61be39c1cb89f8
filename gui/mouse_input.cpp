// Mouse input and hit testing. Not built yet: presses, drags and wheel turns change nothing,
// and no layer is hit.
#include "gui/gui_impl.h"

namespace orvane::gui {

void Gui::Impl::mouseDown(float, float, Modifiers, int) {}
void Gui::Impl::mouseDrag(float, float, Modifiers) {}
void Gui::Impl::mouseUp() {
    pressed = nullptr;
    pressedPreset = nullptr;
}
void Gui::Impl::mouseWheel(float, float, float, Modifiers) {}
Layer* Gui::Impl::hitTest(Layer&, float, float) { return nullptr; }

}  // namespace orvane::gui
