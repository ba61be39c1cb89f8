// One entry of a layer's "bind" object: a parameter or a meter driving one property of the
// layer. Read by parseBindings and evaluated by the frame update (bindings.cpp).
#pragma once

#include <limits>

namespace orvane::gui {

// The bindable layer properties, by their names in the layout.
enum class Prop : int { X = 0, Y, W, H, Rotation, Scale, Opacity, Visible, Frame };

struct Binding {
    Prop prop = Prop::X;
    int param = -1;           // parameter source; -1 for a meter source
    int meterSlot = -1;       // meter source; -1 for a parameter source
    float low = 0, high = 1;  // meter values mapped to 0 and 1
    bool db = true;           // the meter reading is converted to decibels first
    double equals = std::numeric_limits<double>::quiet_NaN();  // threshold compare value
    float from = 0, to = 1;                                    // outputs at normalised 0 and 1
    float curve = 1;                                           // exponent on the normalised source
    float last = std::numeric_limits<float>::quiet_NaN();      // output last written
};

}  // namespace orvane::gui
