// "width": mid/side stereo width. Above width 1 only the side content above the
// bass-mono crossover is widened; an automatic gain pulls the level back down
// toward the input's power, never up.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/dsp/biquad.h"
#include "engine/dsp/math.h"
#include "engine/dsp/smoothed_value.h"
#include "engine/modules/param_builders.h"
#include "engine/modules/types.h"

namespace orvane::modules {
namespace {

// A power term of the level detector: squares of huge samples that overflow
// count as the largest float, so the running means stay finite.
float finitePower(float p) { return p <= 3.40282347e38f ? p : 3.40282347e38f; }

class Width final : public Module {
public:
    void prepare(double sampleRate, int) override {
        rate_ = sampleRate;
        updateCrossover();
        levelCoef_ = dsp::smoothingCoef(0.3, rate_);
    }

    void reset() override {
        inputPower_ = 0.0f;
        outputPower_ = 0.0f;
        hpState1_.reset();
        hpState2_.reset();
        levelGain_ = 1.0f;
    }

    void setParam(int index, float value) override {
        if (!std::isfinite(value)) return;
        if (index == 0) width_.set(std::clamp(value, 0.0f, 2.0f));
        if (index == 1) {
            bassMonoHz_ = value;
            updateCrossover();
        }
        if (index == 2) autoGain_ = dsp::isOn(value);
    }

    void process(const PortInputs& in, float* const* out, int frames) override {
        const float* inL = in.ports[0][0];
        const float* inR = in.ports[0][1];
        const float step = frames > 0 ? width_.step(frames) : 0.0f;
        const float k = levelCoef_;
        float w = width_.current;
        for (int start = 0; start < frames; start += kChunk) {
            const int n = std::min(kChunk, frames - start);
            if (crossoverActive_) {
                // The side signal's highs, read before any output of the chunk is written.
                for (int i = 0; i < n; ++i) sideHigh_[i] = (inL[start + i] - inR[start + i]) * 0.5f;
                hpState1_.process(hp1_, sideHigh_.data(), n);
                hpState2_.process(hp2_, sideHigh_.data(), n);
            }
            for (int i = 0; i < n; ++i) {
                w += step;
                const float l = inL[start + i], r = inR[start + i];
                const float side = (l - r) * 0.5f;
                float o = w * side;
                if (crossoverActive_ && w > 1.0f) o = (w - 1.0f) * sideHigh_[i] + side;
                const float mid = (l + r) * 0.5f;
                float outL = mid + o;
                float outR = mid - o;
                if (autoGain_) {
                    const float inL = dsp::detectorMagnitude(l), inR = dsp::detectorMagnitude(r);
                    const float oL = dsp::detectorMagnitude(outL),
                                oR = dsp::detectorMagnitude(outR);
                    inputPower_ = k * inputPower_ + (1.0f - k) * finitePower(inL * inL + inR * inR);
                    outputPower_ = k * outputPower_ + (1.0f - k) * finitePower(oL * oL + oR * oR);
                    const float wanted = (inputPower_ < outputPower_ && outputPower_ > 1e-12f)
                                             ? std::sqrt(inputPower_ / outputPower_)
                                             : 1.0f;
                    levelGain_ += (wanted - levelGain_) * 0.001f;
                    outL *= levelGain_;
                    outR *= levelGain_;
                }
                out[0][start + i] = outL;
                out[1][start + i] = outR;
            }
        }
        width_.settle();
    }

private:
    // A fourth-order Butterworth high-pass on the side signal (two sections, Q 0.5412
    // and 1.3066), in use from 10 Hz; at most 0.45 * rate.
    void updateCrossover() {
        crossoverActive_ = bassMonoHz_ >= 10.0f && rate_ > 0.0;
        if (!crossoverActive_) return;
        const double fc = std::min(0.45 * rate_, static_cast<double>(bassMonoHz_));
        hp1_ = dsp::design(dsp::FilterKind::Highpass, rate_, fc, 0.5411961, 0.0);
        hp2_ = dsp::design(dsp::FilterKind::Highpass, rate_, fc, 1.30656296, 0.0);
    }

    dsp::SmoothedValue width_;
    double rate_ = 0.0;
    float bassMonoHz_ = 120.0f;
    bool crossoverActive_ = false;
    bool autoGain_ = true;
    dsp::Biquad hp1_;
    dsp::BiquadState hpState1_;
    dsp::Biquad hp2_;
    dsp::BiquadState hpState2_;
    float levelCoef_ = 0.9999f;
    float inputPower_ = 0.0f;
    float outputPower_ = 0.0f;
    float levelGain_ = 1.0f;
    // The high-passed side signal of the current chunk of a run.
    static constexpr int kChunk = 32;
    std::array<float, kChunk> sideHigh_{};
};

}  // namespace

ModuleType widthType() {
    ModuleType t;
    t.name = "width";
    t.description =
        "Mid/side stereo width: 0 mono, 1 unchanged, 2 extra wide; lows stay centred and the "
        "level is kept in check";
    t.inputs = {"in"};
    t.params = {
        numberParam("width", 0.0f, 2.0f, 1.0f),
        numberParam("bassMono", 0.0f, 400.0f, 120.0f, "Hz"),
        choiceParam("autoGain", {"off", "on"}, 1.0f),
    };
    t.create = [] { return std::make_unique<Width>(); };
    return t;
}

}  // namespace orvane::modules
