// The "saturator" module: five waveshaping curves and a bit crusher, run at 1, 2
// or 4 times the host rate, then a DC blocker and a dry/wet mix whose dry path is
// delayed by the oversampling latency.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/dsp/fast_math.h"
#include "engine/dsp/halfband.h"
#include "engine/dsp/math.h"
#include "engine/dsp/smoothed_value.h"
#include "engine/modules/types.h"

namespace orvane::modules {
namespace {

// Distorts a stereo signal in blocks and blends it with a time-aligned copy of the input. setParam
// stores settings as they arrive, and prepare turns them into buffers, an oversampling factor and
// a latency, so the factor has to be set before prepare. process cuts the input into runs that fit
// those buffers; processRun then takes each channel through upsampling, shapeRun, downsampling, DC
// blocker and mix. Drive, output and mix ramp across a run, and both channels follow the same
// ramps.
enum Shape : int { Tanh = 0, Tube = 1, Hard = 2, Fold = 3, Soft = 4, Crush = 5 };

class Saturator final : public Module {
public:
    void prepare(double sampleRate, int maxFrames) override {
        sampleRate_ = sampleRate;
        maxFrames_ = std::max(maxFrames, 0);
        for (dsp::Oversampler& os : oversamplers_) os.prepare(configuredFactor_, maxFrames_);
        latency_ = oversamplers_[0].latencyFrames();
        // One slot more than the latency, because processRun writes the newest sample before it
        // reads the oldest.
        for (std::vector<float>& line : dryLines_)
            line.assign(static_cast<size_t>(latency_ + 1), 0.0f);
        dryWrite_ = 0;
        scratch_.assign(static_cast<size_t>(maxFrames_), 0.0f);
        silence_.assign(static_cast<size_t>(maxFrames_), 0.0f);
        // y[n] = c y[n-1] + x[n] - x[n-1]; corner near 8 Hz.
        dcCoef_ = static_cast<float>(1.0 - 2.0 * dsp::kPi * 8.0 / sampleRate);
        for (dsp::SmoothedValue* v : {&drive_, &output_, &mix_}) {
            // A value that was never set starts at 1: unity gain for drive and output, fully wet
            // for the mix. Values already set are kept, so preparing again does not lose them.
            if (v->primed) continue;
            v->current = v->target = 1.0f;
            v->primed = true;
        }
    }

    // Clears the audio but keeps the settings and the crusher's phase and held value. The write
    // position can stay where it is, since the rings hold nothing but zeros afterwards.
    void reset() override {
        for (dsp::Oversampler& os : oversamplers_) os.reset();
        for (std::vector<float>& line : dryLines_) std::fill(line.begin(), line.end(), 0.0f);
        dcIn_ = {0.0f, 0.0f};
        dcOut_ = {0.0f, 0.0f};
    }

    int latencySamples() const override { return latency_; }

    // The indices follow the order of the params list in saturatorType; the two must change
    // together.
    void setParam(int index, float value) override {
        // A value that is not a finite number changes nothing.
        if (!std::isfinite(value)) return;
        switch (index) {
            case 0:
                shape_ = static_cast<int>(std::clamp(std::trunc(value), 0.0f, 5.0f));
                break;
            case 1:
                drive_.set(dsp::dbToGain(value));
                break;
            case 2:
                bias_ = value;
                break;
            case 3:
                output_.set(dsp::dbToGain(value));
                break;
            case 4:
                mix_.set(std::clamp(value, 0.0f, 1.0f));
                break;
            case 5:
                // Choices 0, 1 and 2 become factors 1, 2 and 4, with the limits halfway between
                // them. The new factor takes effect at the next prepare, because the filters, the
                // latency and the rings depend on it.
                configuredFactor_ = value >= 1.5f ? 4 : value >= 0.5f ? 2 : 1;
                break;
            case 6:
                // Steps per unit of amplitude, 2^(bits - 1): 8 bits give 128 and 1 bit gives 1.
                // Fractions are allowed, so 8.5 bits give about 181.
                crushLevels_ = std::pow(2.0f, std::clamp(value, 1.0f, 16.0f) - 1.0f);
                break;
            case 7:
                crushRate_ = std::max(value, 100.0f);
                break;
            default:
                break;
        }
    }

    void process(const PortInputs& in, float* const* out, int frames) override {
        if (frames <= 0) return;
        if (maxFrames_ == 0) {  // never prepared: no buffers to work in
            for (int c = 0; c < 2; ++c) std::fill(out[c], out[c] + frames, 0.0f);
            return;
        }
        const float* const* port = in.ports[0];
        // Runs longer than the prepared largest block are split to fit the buffers.
        for (int start = 0; start < frames; start += maxFrames_) {
            const int n = std::min(maxFrames_, frames - start);
            const float* x[2];
            float* y[2];
            for (int c = 0; c < 2; ++c) {
                // The silent buffer is read from its start in each run, which is enough because n
                // never exceeds maxFrames_.
                x[c] = port && port[c] ? port[c] + start : silence_.data();
                y[c] = out[c] + start;
            }
            processRun(x, y, n);
        }
    }

private:
    void processRun(const float* const* x, float* const* y, int n) {
        // The factor that `prepare` set up, whatever the setting says since.
        const int factor = oversamplers_[0].factor();
        const int wetFrames = n * factor;
        // The drive advances once per oversampled sample, the other two once per output frame. At
        // factor 2, a run of 32 frames spreads the drive change over 64 steps.
        const float driveStep = drive_.step(wetFrames);
        const float outputStep = output_.step(n);
        const float mixStep = mix_.step(n);
        const int ringLength = latency_ + 1;
        int position = dryWrite_;

        for (int c = 0; c < 2; ++c) {
            // Each channel works on copies of the ramp values and starts from the same write
            // position. The members move on only after the loop; otherwise the second channel
            // would start where the first one ended.
            float drive = drive_.current;
            if (factor >= 2) {
                // The curve works in place on the oversampler's buffer, and the harmonics it adds
                // above the host's range are filtered out on the way down.
                float* up = oversamplers_[c].up(x[c], n);
                shapeRun(c, up, up, wetFrames, drive, driveStep, factor);
                oversamplers_[c].down(up, scratch_.data(), n);
            } else {
                shapeRun(c, x[c], scratch_.data(), n, drive, driveStep, factor);
            }

            std::vector<float>& line = dryLines_[static_cast<size_t>(c)];
            position = dryWrite_;
            float mix = mix_.current, gain = output_.current;
            float dcIn = dcIn_[static_cast<size_t>(c)], dcOut = dcOut_[static_cast<size_t>(c)];
            for (int j = 0; j < n; ++j) {
                const float wet = scratch_[static_cast<size_t>(j)];
                float dry = x[c][j];
                if (latency_ > 0) {
                    // Write, step, read: with a latency of 2 the ring has 3 slots, and frame 2
                    // goes into slot 2, steps to slot 0 and reads frame 0, two frames old.
                    line[static_cast<size_t>(position)] = dry;
                    position = (position + 1) % ringLength;
                    dry = line[static_cast<size_t>(position)];
                }
                mix += mixStep;
                gain += outputStep;
                // The blocker keeps its state before output gain and mix, so ramps of those two do
                // not disturb it.
                const float blocked = dcCoef_ * dcOut + wet - dcIn;
                dcIn = wet;
                dcOut = blocked;
                // The output gain applies to the wet part alone. At mix 0 the wet term is 0 and
                // the dry sample passes unchanged.
                y[c][j] = gain * mix * blocked + (1.0f - mix) * dry;
            }
            dcIn_[static_cast<size_t>(c)] = dcIn;
            dcOut_[static_cast<size_t>(c)] = dcOut;
        }
        dryWrite_ = position;
        drive_.settle();
        output_.settle();
        mix_.settle();
    }

    // Applies the curve (or the crusher) to `count` samples at `factor` times the
    // host rate, advancing the drive by its step before each sample.
    void shapeRun(int channel, const float* src, float* dst, int count, float& drive,
                  float driveStep, int factor) {
        switch (shape_) {
            case Tanh:
                return curveRun(src, dst, count, drive, driveStep,
                                [](float v) { return dsp::fastTanh(v); });
            case Tube: {
                // Subtracting the curve's value at zero input keeps silence at exactly 0 for any
                // bias.
                const float bias = bias_, offset = dsp::fastTanh(bias_);
                return curveRun(src, dst, count, drive, driveStep, [bias, offset](float v) {
                    return dsp::fastTanh(v + bias) - offset;
                });
            }
            case Hard:
                return curveRun(src, dst, count, drive, driveStep,
                                [](float v) { return std::clamp(v, -1.0f, 1.0f); });
            // Past a quarter turn the sine comes back down, so a louder input folds over: v = pi /
            // 2 gives 1 and v = pi gives about 0.
            case Fold:
                return curveRun(src, dst, count, drive, driveStep,
                                [](float v) { return std::sin(v); });
            case Soft:
                return curveRun(src, dst, count, drive, driveStep,
                                [](float v) { return v / std::sqrt(v * v + 1.0f); });
            default:
                return crushRun(channel, src, dst, count, drive, driveStep, factor);
        }
    }

    // The curve is a template argument, so the shape is chosen once per run and not for each
    // sample.
    template <class Curve>
    static void curveRun(const float* src, float* dst, int count, float& drive, float driveStep,
                         Curve curve) {
        for (int j = 0; j < count; ++j) {
            drive += driveStep;
            dst[j] = curve(src[j] * drive);
        }
    }

    // Sample and hold at the crush rate, quantised to crushLevels_ steps per unit.
    void crushRun(int channel, const float* src, float* dst, int count, float& drive,
                  float driveStep, int factor) {
        double& phase = crushPhase_[static_cast<size_t>(channel)];
        float& held = crushHeld_[static_cast<size_t>(channel)];
        // The step is relative to the oversampled rate, so the crush rate in Hz holds at any
        // factor. At 48 kHz, factor 1 and 12 kHz it is 0.25, one new value every 4 samples.
        const double increment = crushRate_ / (sampleRate_ * factor);
        for (int j = 0; j < count; ++j) {
            phase += increment;
            drive += driveStep;
            if (phase >= 1.0) {
                const float v = std::clamp(src[j] * drive, -1.0f, 1.0f) * crushLevels_;
                // With 128 levels, 0.3 becomes 38.4, rounds to 38 and is held as 0.296875.
                held = static_cast<float>(dsp::roundHalfAway(v)) / crushLevels_;
                // Keeps the fraction, so rates that do not divide evenly stay right on average. A
                // step above 1 takes a new value at each sample.
                phase -= std::floor(phase);
            }
            dst[j] = held;
        }
    }

    int shape_ = Tanh;
    float bias_ = 0.0f;
    double sampleRate_ = 48000.0;
    float crushLevels_ = 128.0f;
    float crushRate_ = 12000.0f;
    // Starting at 1 makes the first sample be taken at once instead of holding the initial 0.
    std::array<double, 2> crushPhase_ = {1.0, 1.0};
    std::array<float, 2> crushHeld_ = {0.0f, 0.0f};
    int configuredFactor_ = 2;
    int latency_ = 0;
    dsp::SmoothedValue drive_, output_, mix_;
    std::array<dsp::Oversampler, 2> oversamplers_;
    std::array<std::vector<float>, 2> dryLines_;
    int dryWrite_ = 0;
    std::vector<float> scratch_;
    float dcCoef_ = 0.999f;
    std::array<float, 2> dcIn_ = {0.0f, 0.0f};
    std::array<float, 2> dcOut_ = {0.0f, 0.0f};
    // Zero means not prepared, and process then writes silence.
    int maxFrames_ = 0;
    std::vector<float> silence_;  // read in place of a missing input channel
};

}  // namespace

// Describes the settings and creates the module. Only the oversampling is fixed, because changing
// it alters the latency and the buffers.
ModuleType saturatorType() {
    ModuleType t;
    t.name = "saturator";
    t.description = "Saturation (waveshaping with anti-aliasing oversampling) and bit crushing";
    t.params = {
        {.name = "shape",
         .min = 0,
         .max = 5,
         .defaultValue = 0,
         .choices = {"tanh", "tube", "hard", "fold", "soft", "crush"}},
        {.name = "drive", .min = 0, .max = 48, .defaultValue = 6, .unit = "dB"},
        {.name = "bias", .min = -1, .max = 1, .defaultValue = 0.2f},
        {.name = "output", .min = -36, .max = 12, .defaultValue = 0, .unit = "dB"},
        {.name = "mix", .min = 0, .max = 1, .defaultValue = 1},
        {.name = "oversampling",
         .min = 0,
         .max = 2,
         .defaultValue = 1,
         .choices = {"1x", "2x", "4x"},
         .fixed = true},
        {.name = "bits", .min = 1, .max = 16, .defaultValue = 8},
        {.name = "rate", .min = 500, .max = 48000, .defaultValue = 12000, .unit = "Hz"},
    };
    t.create = [] { return std::make_unique<Saturator>(); };
    return t;
}

}  // namespace orvane::modules
