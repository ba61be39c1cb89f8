// "delay": stereo echo with feedback, a tone low-pass in the feedback path, stereo or
// ping-pong routing and an equal-power dry/wet mix. The time is free (ms) or synced
// to the host tempo by one of the delay's own 24 divisions; changes glide with a
// 50 ms time constant, bending the pitch of the echoes instead of jumping.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/dsp/interpolation.h"
#include "engine/dsp/math.h"
#include "engine/modules/delay_line.h"
#include "engine/modules/param_builders.h"
#include "engine/modules/types.h"

namespace orvane::modules {
namespace {

// One tempo division of the delay: its name and its length in beats (quarter notes).
struct Division {
    std::string name;
    double beats = 0.0;
};

// Triplet, straight and dotted values of eight bases from 1/64 to 2/1, in that order
// per base: "1/64T", "1/64", "1/64D", ... "2/1T", "2/1", "2/1D".
const std::vector<Division>& divisions() {
    static const std::vector<Division> list = [] {
        const std::pair<const char*, double> bases[] = {
            {"1/64", 0.0625}, {"1/32", 0.125}, {"1/16", 0.25}, {"1/8", 0.5},
            {"1/4", 1.0},     {"1/2", 2.0},    {"1/1", 4.0},   {"2/1", 8.0},
        };
        std::vector<Division> out;
        for (const auto& [name, beats] : bases) {
            out.push_back({std::string(name) + "T", (2.0 * beats) / 3.0});
            out.push_back({name, beats});
            out.push_back({std::string(name) + "D", beats * 1.5});
        }
        return out;
    }();
    return list;
}

// Synced delay times are capped here; the lines hold 8.05 s.
constexpr double kLongestSyncedSeconds = 8.0;
constexpr double kLineSeconds = 8.05;

class Delay final : public Module {
public:
    void prepare(double sampleRate, int) override {
        rate_ = sampleRate;
        const double longest = std::max(0.0, kLineSeconds * sampleRate);
        const size_t minimum = static_cast<size_t>(longest) + 8;
        left_.setSize(minimum);
        right_.setSize(minimum);
        glideCoef_ = 1.0 - std::exp(-1.0 / (0.05 * sampleRate));
        currentDelay_ = static_cast<double>(timeMs_) * 0.001 * sampleRate;
        if (rate_ > 0.0) updateTone();
    }

    void reset() override {
        left_.clear();
        right_.clear();
        leftTone_ = rightTone_ = 0.0f;
    }

    void setParam(int index, float value) override {
        if (!std::isfinite(value)) return;
        switch (index) {
            case 0:
                timeMs_ = std::clamp(value, 1.0f, 2000.0f);
                break;
            case 1:
                feedback_ = std::clamp(value, 0.0f, 0.95f);
                break;
            case 2:
                tone_ = value;
                if (rate_ > 0.0) updateTone();
                break;
            case 3:
                pingPong_ = dsp::isOn(value);
                break;
            case 4:
                mix_ = std::clamp(value, 0.0f, 1.0f);
                break;
            case 5:
                sync_ = dsp::isOn(value);
                break;
            case 6: {
                const int last = static_cast<int>(divisions().size()) - 1;
                division_ = static_cast<int>(std::clamp(value, 0.0f, static_cast<float>(last)));
                break;
            }
            default:
                break;
        }
    }

    void setTempo(double bpm) override {
        if (std::isfinite(bpm)) tempo_ = bpm;
    }

    void process(const PortInputs& in, float* const* out, int frames) override {
        const double seconds =
            sync_ ? std::min(divisions()[static_cast<size_t>(division_)].beats * 60.0 / tempo_,
                             kLongestSyncedSeconds)
                  : static_cast<double>(timeMs_) * 0.001;
        const double target = seconds * rate_;
        const float angle = mix_ * static_cast<float>(dsp::kPi) / 2.0f;
        const float dry = std::cos(angle);
        const float wet = std::sin(angle);
        if (frames < 1) return;

        const float* inL = in.ports[0][0];
        const float* inR = in.ports[0][1];
        const float keepL = leftToneCoef_, keepR = rightToneCoef_;
        for (int i = 0; i < frames; ++i) {
            currentDelay_ = (target - currentDelay_) * glideCoef_ + currentDelay_;
            const float echoL = left_.read(currentDelay_);
            const float echoR = right_.read(currentDelay_);
            // Tone: a one-pole low-pass on each repeat, not on the first echo heard.
            leftTone_ = (1.0f - keepL) * echoL + keepL * leftTone_;
            rightTone_ = (1.0f - keepR) * echoR + keepR * rightTone_;
            const float fbL = leftTone_ * feedback_;
            const float fbR = rightTone_ * feedback_;
            const float l = inL[i], r = inR[i];
            if (pingPong_) {
                // The input enters the left line; each repeat crosses to the other side.
                left_.write((l + r) * 0.5f + fbR);
                right_.write(fbL);
            } else {
                left_.write(l + fbL);
                right_.write(r + fbR);
            }
            out[0][i] = l * dry + echoL * wet;
            out[1][i] = r * dry + echoR * wet;
        }
    }

private:
    // The tone cutoff is at least 200 Hz and at most 0.45 x rate.
    void updateTone() {
        const double cutoff =
            tone_ < 200.0f ? 200.0 : std::min(static_cast<double>(tone_), 0.45 * rate_);
        leftToneCoef_ = rightToneCoef_ = dsp::onePoleCoef(cutoff, rate_);
    }

    double rate_ = 0.0;
    float timeMs_ = 350.0f;
    float feedback_ = 0.35f;
    float tone_ = 9000.0f;
    float mix_ = 0.3f;
    bool pingPong_ = false;
    bool sync_ = false;
    int division_ = 10;
    double tempo_ = 120.0;
    // Double: at 8 s and 192 kHz a float delay resolves only an eighth of a sample.
    double currentDelay_ = 0.0;
    double glideCoef_ = 0.001;
    DelayLine left_;  // in ping-pong mode, the line that takes the input
    DelayLine right_;
    float leftToneCoef_ = 0.0f, leftTone_ = 0.0f;
    float rightToneCoef_ = 0.0f, rightTone_ = 0.0f;
};

}  // namespace

ModuleType delayType() {
    ModuleType t;
    t.name = "delay";
    t.description = "Echo with feedback, tone and ping-pong; free time or synced to the host tempo";
    t.inputs = {"in"};
    std::vector<std::string> names;
    for (const Division& d : divisions()) names.push_back(d.name);
    t.params = {
        numberParam("time", 1.0f, 2000.0f, 350.0f, "ms"),
        numberParam("feedback", 0.0f, 0.95f, 0.35f),
        numberParam("tone", 200.0f, 20000.0f, 9000.0f, "Hz"),
        choiceParam("mode", {"stereo", "pingpong"}, 0.0f),
        numberParam("mix", 0.0f, 1.0f, 0.3f),
        choiceParam("sync", {"off", "on"}, 0.0f),
        choiceParam("division", std::move(names), 10.0f),
    };
    t.create = [] { return std::make_unique<Delay>(); };
    return t;
}

}  // namespace orvane::modules
