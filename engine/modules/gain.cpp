// "gain": level in dB with optional polarity inversion, ramped across a run on change.
#include <cmath>
#include <cstring>

#include "engine/dsp/fast_math.h"
#include "engine/dsp/math.h"
#include "engine/dsp/smoothed_value.h"
#include "engine/modules/param_builders.h"
#include "engine/modules/types.h"

namespace orvane::modules {
namespace {

class Gain final : public Module {
public:
    // Every initial setting arrives before prepare, in index order; together they
    // make the starting gain, which applies without a ramp.
    void prepare(double, int) override { gain_.settle(); }

    void setParam(int index, float value) override {
        if (!std::isfinite(value)) return;
        if (index == 0) gainDb_ = value;
        if (index == 1) invert_ = dsp::isOn(value);
        const float g = dsp::dbToGain(gainDb_);
        gain_.set(invert_ ? -g : g);
    }

    void process(const PortInputs& in, float* const* out, int frames) override {
        if (frames > 0) {
            const float* inL = in.ports[0][0];
            const float* inR = in.ports[0][1];
            float* outL = out[0];
            float* outR = out[1];
            const float step = gain_.step(frames);
            float g = gain_.current;
            if (step == 0.0f) {
                // Four frames at a time: the compiler cannot vectorise this loop by itself
                // because the outputs might overlap the inputs. They never overlap in part
                // (a buffer is either the same or another), and each group of four is read
                // whole before it is written, so the products are those of the plain loop.
                int i = 0;
                const dsp::Float4 g4 = {g, g, g, g};
                for (; i + 4 <= frames; i += 4) {
                    dsp::Float4 l, r;
                    std::memcpy(&l, inL + i, sizeof l);
                    std::memcpy(&r, inR + i, sizeof r);
                    l *= g4;
                    r *= g4;
                    std::memcpy(outL + i, &l, sizeof l);
                    std::memcpy(outR + i, &r, sizeof r);
                }
                for (; i < frames; ++i) {
                    const float l = inL[i], r = inR[i];
                    outL[i] = l * g;
                    outR[i] = r * g;
                }
            } else {
                for (int i = 0; i < frames; ++i) {
                    g += step;
                    const float l = inL[i], r = inR[i];
                    outL[i] = l * g;
                    outR[i] = r * g;
                }
            }
        }
        gain_.settle();
    }

private:
    float gainDb_ = 0.0f;
    bool invert_ = false;
    dsp::SmoothedValue gain_;
};

}  // namespace

ModuleType gainType() {
    ModuleType t;
    t.name = "gain";
    t.description = "Volume in dB with optional polarity inversion";
    t.inputs = {"in"};
    t.params = {
        numberParam("gain", -60.0f, 24.0f, 0.0f, "dB"),
        choiceParam("invert", {"off", "on"}, 0.0f),
    };
    t.create = [] { return std::make_unique<Gain>(); };
    return t;
}

}  // namespace orvane::modules
