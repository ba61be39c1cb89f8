// The "modulator" module: one control value per run from an LFO, an envelope
// follower or a 16-step sequence; free in Hz or synced to the host tempo.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/dsp/math.h"
#include "engine/modules/note_values.h"
#include "engine/modules/param_builders.h"
#include "engine/modules/types.h"

namespace orvane::modules {
namespace {

constexpr int kMaxSteps = 16;
constexpr float kStepDefaults[kMaxSteps] = {1, 0.25f, 0.75f, 0.25f, 1, 0.5f, 0.75f, 0,
                                            1, 0.25f, 0.75f, 0.25f, 1, 0.5f, 0.75f, 0};

enum Kind { kLfo = 0, kFollower = 1, kSteps = 2 };
// The order must match the choice names in modulatorType, since the setting arrives as a plain
// number from 0 to 6.
enum Shape { kSine, kTriangle, kSawUp, kSawDown, kSquare, kRandom, kSmooth };
// These are positions in the t.params list of modulatorType, so both must change together.
// kFirstStep is 14, which puts the step values at 14 to 29.
enum Param {
    kKind,
    kShape,
    kRate,
    kSync,
    kDivision,
    kPhase,
    kDepth,
    kPolarity,
    kRetrigger,
    kAttack,
    kRelease,
    kGain,
    kStepCount,
    kGlide,
    kFirstStep
};

int lastNoteValue() { return static_cast<int>(noteValues().size()) - 1; }

// A whole-number choice: the value truncated toward zero, clamped to [0, hi].
int truncatedChoice(float value, int hi) {
    // Clamping happens in float, before the cast, so a huge value cannot overflow the int: with hi
    // = 6, 1.9 gives 1 and 1e20 gives 6. NaN must be filtered out by the caller.
    return static_cast<int>(std::clamp(std::trunc(value), 0.0f, static_cast<float>(hi)));
}

class Modulator final : public Module {
public:
    Modulator() { std::copy(std::begin(kStepDefaults), std::end(kStepDefaults), stepValues_); }

    void prepare(double sampleRate, int) override {
        sampleRate_ = sampleRate;
        if (sampleRate_ > 0) updateFollowerCoefs();
    }

    // Clears the running state but keeps the settings, tempo, position and random sequence. The
    // glide starts on the first step's value, so no slide from an old level is heard.
    void reset() override {
        phaseAccumulator_ = 0.0;
        envelope_ = 0.0f;
        controlValue_ = 0.0f;
        glideState_ = stepValues_[0];
    }

    void setParam(int index, float value) override {
        // A value that is not a finite number changes nothing.
        if (!std::isfinite(value)) return;
        switch (index) {
            case kKind:
                kind_ = truncatedChoice(value, 2);
                break;
            case kShape:
                shape_ = truncatedChoice(value, 6);
                break;
            case kRate:
                rate_ = std::clamp(value, 0.01f, 40.0f);
                break;
            case kSync:
                sync_ = dsp::isOn(value);
                break;
            case kDivision:
                division_ = truncatedChoice(value, lastNoteValue());
                break;
            case kPhase:
                phase_ = std::clamp(value, 0.0f, 1.0f);
                break;
            case kDepth:
                depth_ = std::clamp(value, 0.0f, 1.0f);
                break;
            case kPolarity:
                unipolar_ = dsp::isOn(value);
                break;
            case kRetrigger:
                retrigger_ = dsp::isOn(value);
                break;
            case kAttack:
                attackMs_ = std::max(value, 0.1f);
                // The coefficients depend on both time and sample rate, so they are rebuilt here
                // and again in prepare.
                if (sampleRate_ > 0) updateFollowerCoefs();
                break;
            case kRelease:
                releaseMs_ = std::max(value, 1.0f);
                if (sampleRate_ > 0) updateFollowerCoefs();
                break;
            case kGain:
                gain_ = dsp::dbToGain(value);
                break;
            case kStepCount:
                steps_ = dsp::roundedIn(value, 1, 16);
                break;
            case kGlide:
                glide_ = std::clamp(value, 0.0f, 1.0f);
                break;
            default:
                // The range test guards the array write: index 14 sets stepValues_[0], 29 sets
                // stepValues_[15], and unknown indices are ignored.
                if (index >= kFirstStep && index < kFirstStep + kMaxSteps)
                    stepValues_[index - kFirstStep] = std::clamp(value, 0.0f, 1.0f);
                break;
        }
    }

    void setTempo(double bpm) override { tempo_ = bpm; }

    void setPosition(double beats, bool playing) override {
        position_ = beats;
        playing_ = playing;
    }

    // Restarts the cycle without drawing a new random value, because a draw needs the phase to
    // fall within a single call of cycle.
    void noteOn(int, float, int) override {
        if (!retrigger_ || (sync_ && playing_)) return;  // a running transport keeps the phase
        phaseAccumulator_ = 0.0;
        glideState_ = stepValues_[0];
    }

    float control() const override { return controlValue_; }
    float meter(int index) const override { return index == 0 ? controlValue_ : 0.0f; }

    void process(const PortInputs& in, float* const* out, int frames) override {
        if (frames >= 1)
            for (int c = 0; c < 2; ++c) std::fill(out[c], out[c] + frames, 0.0f);
        // Only the selected source moves on: the phase stands still while following, and the
        // envelope is frozen during LFO or steps. Audio outputs are silent; the result leaves
        // through control and meter.
        float value = kind_ == kFollower ? follow(in, frames) : cycle(frames);
        controlValue_ = value * depth_;
    }

private:
    void updateFollowerCoefs() {
        attackCoef_ = dsp::smoothingCoef(attackMs_ * 0.001, sampleRate_);
        releaseCoef_ = dsp::smoothingCoef(releaseMs_ * 0.001, sampleRate_);
    }

    // Peak envelope of input port 0: y = (y - level) * coef + level.
    float follow(const PortInputs& in, int frames) {
        const float* const* port = in.ports[0];
        // Unplugging drops the envelope to zero at once instead of letting it release.
        if (!in.connected[0] || !port) {
            envelope_ = 0.0f;
        } else {
            for (int i = 0; i < frames; ++i) {
                const float level = dsp::detectorLevel(port[0][i], port[1][i]);
                // A larger coefficient is slower: with 0.9, an envelope at 0 and a level of 1, one
                // frame gives (0 - 1) * 0.9 + 1 = 0.1.
                const float coef = level > envelope_ ? attackCoef_ : releaseCoef_;
                envelope_ = (envelope_ - level) * coef + level;
            }
        }
        // Gain is applied on reading, so changing it leaves the stored envelope alone. Polarity
        // has no effect on this source.
        return std::min(envelope_ * gain_, 1.0f);
    }

    double noteBeats() const { return noteValues()[static_cast<size_t>(division_)].second; }

    // LFO and steps: move the cycle on by this run, then read it.
    float cycle(int frames) {
        const double previous = phaseAccumulator_;
        const double dt = frames / sampleRate_;
        double phase;
        if (sync_) {
            // The note value is the length of one step, or of a whole LFO cycle: 8 steps of 0.25
            // beat make a cycle of 2 beats.
            const double cycleBeats = noteBeats() * (kind_ == kSteps ? steps_ : 1);
            if (playing_) {
                // While playing, the phase comes from the song position, so it stays locked to the
                // beat; advancing position_ here covers runs between setPosition calls. At 120
                // bpm, 0.01 s adds 0.02 beats.
                position_ += dt * tempo_ / 60.0;
                phase = position_ / cycleBeats;
            } else {
                // With the transport stopped, the cycle runs on at the tempo from wherever its
                // phase was.
                phase = previous + dt * tempo_ / 60.0 / cycleBeats;
            }
        } else {
            // For steps the rate counts steps, not cycles: 4 Hz over 8 steps is half a cycle per
            // second.
            const double cyclesPerSecond = kind_ == kSteps ? double(rate_) / steps_ : rate_;
            phase = previous + dt * cyclesPerSecond;
        }
        // Subtracting the floor also wraps negative positions upwards: -0.25 becomes 0.75.
        phaseAccumulator_ = phase - std::floor(phase);
        // A phase lower than before means a new cycle, as when 0.98 + 0.05 wraps to 0.03. A song
        // position that jumps back can trigger a draw too.
        if (previous > phaseAccumulator_) drawRandom();

        // The offset is added only on reading and never stored, so turning it back restores the
        // original phase.
        double x = phaseAccumulator_ + phase_;
        x -= std::floor(x);
        return kind_ == kSteps ? stepValue(x, frames) : lfoValue(x);
    }

    // The next value of a 32-bit xorshift, in [-1, 1).
    void drawRandom() {
        // The old value is kept because the smooth shape travels from it to the new one.
        previousRandom_ = random_;
        randomState_ ^= randomState_ << 13;
        randomState_ ^= randomState_ >> 17;
        randomState_ ^= randomState_ << 5;
        random_ = static_cast<float>(randomState_ * 0x1p-32 * 2.0 - 1.0);
    }

    // The current step's value, approached with a time constant of 0.3 * glide steps.
    float stepValue(double x, int frames) {
        // With 8 steps, x = 0.3 gives 2.4 and so step 2. The minimum keeps the index inside the
        // array should x * steps_ round up to steps_.
        const int step = std::min(steps_ - 1, static_cast<int>(std::floor(x * steps_)));
        const float target = stepValues_[step];
        const double stepSeconds = sync_ ? noteBeats() * 60.0 / tempo_ : 1.0 / rate_;
        // Covers the whole run in one exponential, so glide speed does not depend on run length:
        // with 1 s steps and glide 1, a 0.3 s run closes about 63% of the gap. Zero glide jumps
        // straight there and avoids dividing by zero.
        const double coef =
            glide_ <= 0.0f ? 1.0
                           : 1.0 - std::exp(-frames / (stepSeconds * glide_ * 0.3 * sampleRate_));
        glideState_ += (target - glideState_) * static_cast<float>(coef);
        // Gliding happens in the 0 to 1 range and polarity is applied afterwards, so bipolar turns
        // 0.25 into -0.5 without touching the state.
        return unipolar_ ? glideState_ : 2.0f * glideState_ - 1.0f;
    }

    float lfoValue(double x) const {
        double v = 0.0;
        switch (shape_) {
            case kSine:
                v = std::sin(2.0 * dsp::kPi * x);
                break;
            case kTriangle:
                // Starts at the bottom: -1 at x = 0, 1 at x = 0.5.
                v = 1.0 - 4.0 * std::fabs(x - 0.5);
                break;
            case kSawUp:
                v = 2.0 * x - 1.0;
                break;
            case kSawDown:
                v = 1.0 - 2.0 * x;
                break;
            case kSquare:
                v = x < 0.5 ? 1.0 : -1.0;
                break;
            case kRandom:
                v = random_;
                break;
            case kSmooth:
                // The cosine weight goes from 0 to 1 over the cycle, with zero slope at both ends.
                v = previousRandom_ +
                    (random_ - previousRandom_) * (0.5 - 0.5 * std::cos(dsp::kPi * x));
                break;
        }
        float value = static_cast<float>(v);
        return unipolar_ ? (value + 1.0f) * 0.5f : value;
    }

    double sampleRate_ = 48000.0;
    // Starting values repeat the defaults declared in modulatorType; keep the two in step.
    int kind_ = kLfo, shape_ = kSine, division_ = 10, steps_ = 8;
    float rate_ = 1.0f, phase_ = 0.0f, depth_ = 1.0f, glide_ = 0.0f;
    bool sync_ = false, unipolar_ = false, retrigger_ = false;
    float attackMs_ = 10.0f, releaseMs_ = 150.0f;
    float gain_ = 1.0f;
    float attackCoef_ = 0.0f, releaseCoef_ = 0.0f;
    float envelope_ = 0.0f;
    float stepValues_[kMaxSteps] = {};
    float glideState_ = kStepDefaults[0];
    float random_ = 0.0f, previousRandom_ = 0.0f;
    float controlValue_ = 0.0f;
    // Must not be zero, since xorshift would then stay at zero forever.
    std::uint32_t randomState_ = 0x9e3779b9u;
    double phaseAccumulator_ = 0.0;
    double position_ = 0.0;
    bool playing_ = false;
    double tempo_ = 120.0;
};

}  // namespace

ModuleType modulatorType() {
    ModuleType t;
    t.name = "modulator";
    t.description =
        "Moves other settings: an LFO, an envelope follower (the loudness of a cable into it) or "
        "a step sequence";
    t.inputs = {"in"};
    t.modulator = true;
    t.meters = {"value"};
    ParamDesc division = choiceParam("division", noteValueNames(), 10.0f);
    // The same limit that setParam clamps to, so the described range follows the note table.
    division.max = static_cast<float>(lastNoteValue());
    t.params = {
        choiceParam("kind", {"lfo", "follower", "steps"}, 0.0f),
        choiceParam("shape", {"sine", "triangle", "sawUp", "sawDown", "square", "random", "smooth"},
                    0.0f),
        numberParam("rate", 0.01f, 40.0f, 1.0f, "Hz"),
        choiceParam("sync", {"off", "on"}, 0.0f),
        division,
        numberParam("phase", 0.0f, 1.0f, 0.0f),
        numberParam("depth", 0.0f, 1.0f, 1.0f),
        choiceParam("polarity", {"bipolar", "unipolar"}, 0.0f),
        choiceParam("retrigger", {"off", "notes"}, 0.0f),
        numberParam("attack", 0.1f, 500.0f, 10.0f, "ms"),
        numberParam("release", 5.0f, 5000.0f, 150.0f, "ms"),
        numberParam("gain", -24.0f, 24.0f, 0.0f, "dB"),
        numberParam("steps", 1.0f, 16.0f, 8.0f),
        numberParam("glide", 0.0f, 1.0f, 0.0f),
    };
    // Appended last so that step1, counted from one, falls on index kFirstStep.
    for (int i = 0; i < kMaxSteps; ++i)
        t.params.push_back(
            numberParam("step" + std::to_string(i + 1), 0.0f, 1.0f, kStepDefaults[i]));
    t.create = [] { return std::make_unique<Modulator>(); };
    return t;
}

}  // namespace orvane::modules
