// One mouse event of the C interface handed to the renderer: the modifier bits
// unpacked into flags and the event kind mapped to its handler.
#pragma once

#include "gui/gui.h"
#include "studio/cabi/orvane_cabi.h"

namespace orvane_studio::cabi {

// Bit 0 shift, bit 1 option, bit 2 command; higher bits are ignored.
inline orvane::gui::Modifiers unpack_modifiers(int bits) {
    orvane::gui::Modifiers mods;
    mods.shift = (bits & OV_MOD_SHIFT) != 0;
    mods.alt = (bits & OV_MOD_OPTION) != 0;
    mods.command = (bits & OV_MOD_COMMAND) != 0;
    return mods;
}

// Calls the handler of `kind` on `gui` (the renderer, or a test's recorder with
// the same five handlers); an unknown kind, negative included, calls nothing.
template <typename Target>
void dispatch_mouse(Target& gui, int kind, int modifiers, int clicks, float x, float y,
                    float wheel_delta) {
    const orvane::gui::Modifiers mods = unpack_modifiers(modifiers);
    switch (kind) {
        case OV_MOUSE_DOWN:
            gui.mouseDown(x, y, mods, clicks);
            break;
        case OV_MOUSE_DRAG:
            gui.mouseDrag(x, y, mods);
            break;
        case OV_MOUSE_UP:
            gui.mouseUp(x, y, mods);
            break;
        case OV_MOUSE_MOVE:
            gui.mouseMove(x, y);
            break;
        case OV_MOUSE_WHEEL:
            gui.mouseWheel(x, y, wheel_delta, mods);
            break;
        default:
            break;
    }
}

}  // namespace orvane_studio::cabi
