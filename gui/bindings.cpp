// "bind": layer properties driven by parameters and meters. parseBindings reads a layer's
// "bind" object into Binding records; evaluateBindings maps each record's source onto its
// property once per tick and touches the layer (and the redraw flag) only when the output moved.
#include <algorithm>
#include <cmath>
#include <map>

#include "gui/gui_impl.h"

namespace orvane::gui {

namespace {

// The bindable properties by their layout names; built once, read-only afterwards.
const std::map<std::string, Prop>& props() {
    static const std::map<std::string, Prop> names{{"x", Prop::X},
                                                   {"y", Prop::Y},
                                                   {"w", Prop::W},
                                                   {"h", Prop::H},
                                                   {"rotation", Prop::Rotation},
                                                   {"scale", Prop::Scale},
                                                   {"opacity", Prop::Opacity},
                                                   {"visible", Prop::Visible},
                                                   {"frame", Prop::Frame}};
    return names;
}

// The normalised position of a meter reading in [low, high]. Equal ends make a step at that
// value: readings above it give 1, the rest 0 (the division would give no number).
float meterPosition(float raw, float low, float high) {
    if (high == low) return raw > low ? 1.0f : 0.0f;
    const float n = (raw - low) / (high - low);
    return std::isnan(n) ? 0.0f : std::clamp(n, 0.0f, 1.0f);
}

}  // namespace

void Gui::Impl::parseBindings(Layer& layer, const Json& bind, const std::string& path) {
    if (!bind.is_object())
        fail(path, "must be an object of { property: { param|meter, from, to } }");
    for (const auto& [key, entry] : bind.items()) {
        const std::string at = path + "." + key;
        const auto prop = props().find(key);
        if (prop == props().end())
            fail(at, "cannot bind '" + key +
                         "' (bindable: x, y, w, h, rotation, scale, opacity, visible, frame)");
        if (!entry.is_object()) fail(at, "must be an object");

        Binding b;
        b.prop = prop->second;
        if (entry.contains("param")) {
            b.param = paramFor(entry, at, true, "param");
        } else {
            if (!entry.contains("meter")) fail(at, "needs 'param' or 'meter'");
            const Json& meter = entry["meter"];
            if (!meter.is_string())
                fail(at + ".meter", "must be a meter name like \"out.peak\" or \"comp.gr\"");
            const MeterSource m = meterSource(meter.get<std::string>(), at + ".meter", entry, at);
            b.meterSlot = m.slot;
            b.db = m.db;
            b.low = m.low;
            b.high = m.high;
        }
        if (entry.contains("equals")) {
            const Json& equals = entry["equals"];
            if (!equals.is_number()) fail(at + ".equals", "must be a number");
            b.equals = equals.get<double>();
        }
        b.from = num(entry, "from", 0, at);
        b.to = num(entry, "to", 1, at);
        b.curve = num(entry, "curve", 1, at);
        layer.bindings.push_back(b);
    }
}

void Gui::Impl::evaluateBindings(Layer& layer) {
    for (Binding& b : layer.bindings) {
        float raw, n;
        if (b.param >= 0) {
            raw = static_cast<float>(host.paramValue(b.param));
            n = paramNorm(b.param);
        } else {
            raw = meterValue(b.meterSlot);
            if (b.db) raw = 20.0f * std::log10(std::max(raw, 0.000001f));
            n = meterPosition(raw, b.low, b.high);
        }

        float out;
        if (std::isnan(b.equals)) {
            if (b.curve != 1) n = std::pow(n, b.curve);
            out = b.from + (b.to - b.from) * n;
        } else {
            out = std::fabs(raw - static_cast<float>(b.equals)) < 0.5f ? 1.0f : 0.0f;
        }
        // A curve can make no number (0 to a negative power, for one): such an output is never
        // written, so it reaches neither a transform nor the redraw flag.
        if (!std::isfinite(out) || out == b.last) continue;
        b.last = out;
        dirty = true;

        // Geometry is written as it comes; the transform is rebuilt later in the same update.
        static constexpr float Layer::*geometry[] = {&Layer::x, &Layer::y,        &Layer::w,
                                                     &Layer::h, &Layer::rotation, &Layer::scale};
        if (b.prop <= Prop::Scale) {
            layer.*geometry[static_cast<int>(b.prop)] = out;
            layer.transformDirty = true;
            continue;
        }
        switch (b.prop) {
            case Prop::Opacity: {
                const float o = std::clamp(out, 0.0f, 1.0f);
                layer.opacity = o;
                layer.scene->opacity(static_cast<uint8_t>(std::lroundf(o * 255)));
                break;
            }
            case Prop::Visible:
                layer.visible = out >= 0.5f;
                layer.scene->visible(layer.visible);
                break;
            case Prop::Frame:
                if (layer.animation)
                    layer.animation->frame((layer.animation->totalFrame() - 1) *
                                           std::clamp(out, 0.0f, 1.0f));
                break;
            default:
                break;
        }
    }
}

}  // namespace orvane::gui
