// "mix": dry/wet blend of two inputs, linear or equal-power, with a wet trim in dB.
#include <algorithm>
#include <cmath>

#include "engine/dsp/math.h"
#include "engine/dsp/smoothed_value.h"
#include "engine/modules/param_builders.h"
#include "engine/modules/types.h"

namespace orvane::modules {
namespace {

class Mix final : public Module {
public:
    // Every initial setting arrives before prepare, in index order; together they
    // make the starting gain, which applies without a ramp.
    void prepare(double, int) override {
        dryGain_.settle();
        wetGain_.settle();
    }

    void setParam(int index, float value) override {
        if (!std::isfinite(value)) return;
        if (index == 0) mix_ = std::clamp(value, 0.0f, 1.0f);
        if (index == 1) equalPower_ = dsp::isOn(value);
        if (index == 2) wetGainDb_ = value;
        float dry = 1.0f - mix_;
        float wet = mix_;
        if (equalPower_) {
            // Equal power: dry = cos, wet = sin of mix * pi / 2; at 0.5 both are 0.7071.
            const float angle = mix_ * static_cast<float>(dsp::kPi) * 0.5f;
            dry = std::cos(angle);
            wet = std::sin(angle);
        }
        dryGain_.set(dry);
        wetGain_.set(wet * dsp::dbToGain(wetGainDb_));
    }

    void process(const PortInputs& in, float* const* out, int frames) override {
        if (frames > 0) {
            // The engine feeds an unconnected port with silence; a missing port reads the same.
            const float* const* dry = in.ports[0];
            const float* const* wet = in.ports[1];
            const float* dryL = dry ? dry[0] : nullptr;
            const float* dryR = dry ? dry[1] : nullptr;
            const float* wetL = wet ? wet[0] : nullptr;
            const float* wetR = wet ? wet[1] : nullptr;
            const float dryStep = dryGain_.step(frames);
            const float wetStep = wetGain_.step(frames);
            float d = dryGain_.current;
            float w = wetGain_.current;
            for (int i = 0; i < frames; ++i) {
                d += dryStep;
                w += wetStep;
                const float l = (dryL ? dryL[i] : 0.0f) * d + (wetL ? wetL[i] : 0.0f) * w;
                const float r = (dryR ? dryR[i] : 0.0f) * d + (wetR ? wetR[i] : 0.0f) * w;
                out[0][i] = l;
                out[1][i] = r;
            }
        }
        dryGain_.settle();
        wetGain_.settle();
    }

private:
    float mix_ = 0.5f;
    float wetGainDb_ = 0.0f;
    bool equalPower_ = false;
    dsp::SmoothedValue dryGain_;
    dsp::SmoothedValue wetGain_;
};

}  // namespace

ModuleType mixType() {
    ModuleType t;
    t.name = "mix";
    t.description = "Dry/wet blend of two latency-aligned signals";
    t.inputs = {"dry", "wet"};
    t.params = {
        numberParam("mix", 0.0f, 1.0f, 0.5f),
        choiceParam("law", {"linear", "equal-power"}, 0.0f),
        numberParam("wetGain", -24.0f, 24.0f, 0.0f, "dB"),
    };
    t.create = [] { return std::make_unique<Mix>(); };
    return t;
}

}  // namespace orvane::modules
