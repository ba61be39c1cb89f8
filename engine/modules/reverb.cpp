// The "reverb" module: an eight-line feedback delay network (algorithmic) or a
// convolver from the "convolution" pack service, both ending in a width
// control and an equal-power dry/wet mix.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/dsp/approach.h"
#include "engine/dsp/audio_file.h"
#include "engine/dsp/fast_math.h"
#include "engine/dsp/math.h"
#include "engine/modules/convolution_service.h"
#include "engine/modules/delay_line.h"
#include "engine/modules/param_builders.h"
#include "engine/modules/reverb_network.h"
#include "engine/modules/types.h"
#include "engine/packs/packs.h"
#include "engine/project/project_files.h"

namespace orvane::modules {
namespace {

constexpr int kLines = kReverbLines;
constexpr int kDiffusers = kReverbDiffusers;
constexpr float kAllpassGain = 0.6f;  // of the diffusers
constexpr float kInjection = 0.35f;
constexpr float kHadamardScale = 0.35355338f;  // 1 / sqrt(8)
constexpr float kTapGain = 0.75f;
constexpr double kModHz = 0.37;
constexpr double kModDepthSeconds = 0.0008;  // 0.8 ms, on lines 1 (+) and 5 (-)
constexpr double kGlideSeconds = 0.2;
constexpr double kMaxPredelaySeconds = 0.26;  // room for 250 ms

enum Param { kPredelay, kSize, kDecay, kDamping, kWidth, kMix, kMode, kSpace, kLowcut };
enum Space { kHall = 2, kFile = 5 };

using dsp::Float4;
using Lines4 = std::array<Float4, 2>;  // lines 0-3, lines 4-7
// Samples of the lines read ahead at most at once.
constexpr int kChunk = 64;

Lines4 load(const std::array<float, kLines>& x) {
    Lines4 v;
    std::memcpy(v.data(), x.data(), sizeof v);
    return v;
}

// The first two butterfly stages of the natural-order Hadamard matrix of order
// 8 (H(i, j) = +1 when i AND j has an even number of one bits, else -1) on four
// lanes: (a + b, a - b) over pairs one apart, then two apart. A difference is a
// sum with the negated term, which is exact, so every lane is what the scalar
// butterflies give; the last stage (four apart) joins the two halves.
Float4 hadamard4(Float4 x) {
    using dsp::Int4;
    const Float4 alternate = {1.0f, -1.0f, 1.0f, -1.0f};
    const Float4 halves = {1.0f, 1.0f, -1.0f, -1.0f};
    x = __builtin_shuffle(x, Int4{0, 0, 2, 2}) + __builtin_shuffle(x, Int4{1, 1, 3, 3}) * alternate;
    return __builtin_shuffle(x, Int4{0, 1, 0, 1}) + __builtin_shuffle(x, Int4{2, 3, 2, 3}) * halves;
}

// One-pole filter state: s = c * s + (1 - c) * x.
struct OnePole {
    float coef = 0.0f;
    float state = 0.0f;
    float lowpass(float x) {
        state = (1.0f - coef) * x + coef * state;
        return state;
    }
};

class Reverb final : public Module {
public:
    void setParam(int index, float value) override {
        // A value that is not a finite number changes nothing.
        if (!std::isfinite(value)) return;
        switch (index) {
            case kPredelay:
                predelay_ = std::clamp(value, 0.0f, 250.0f);
                break;
            case kSize:
                size_ = std::clamp(value, 0.25f, 2.0f);
                break;
            case kDecay:
                decay_ = std::clamp(value, 0.1f, 30.0f);
                break;
            case kDamping:
                damping_ = value;
                updateDamping();
                break;
            case kWidth:
                width_ = std::clamp(value, 0.0f, 1.0f);
                break;
            case kMix:
                mix_ = std::clamp(value, 0.0f, 1.0f);
                break;
            case kMode:
                convolution_ = dsp::isOn(value);
                break;
            case kSpace:
                space_ = std::clamp(static_cast<int>(std::trunc(value)), 0, 5);
                break;
            case kLowcut:
                lowcut_ = value;
                updateDamping();
                break;
            default:
                break;
        }
    }

    void configure(const nlohmann::json& data, const std::string& projectDir) override {
        impulse_.reset();
        if (!data.is_object()) return;
        const auto ir = data.find("ir");
        if (ir == data.end() || !ir->is_string()) return;
        const auto& name = ir->get_ref<const std::string&>();
        if (name.empty()) return;
        impulse_ = dsp::loadAudioFile(projectFilePath(projectDir, name, "ir"));
    }

    void prepare(double sampleRate, int maxFrames) override {
        rate_ = sampleRate;
        convolver_.reset();
        const auto predelaySize = static_cast<size_t>(kMaxPredelaySeconds * rate_) + 8;
        const auto block = static_cast<size_t>(std::max(maxFrames, 1));
        if (convolution_) {
            if (auto* service = static_cast<ConvolutionService*>(findService("convolution"))) {
                if (space_ != kFile)
                    convolver_ = service->createBuiltIn(space_, rate_);
                else if (!impulse_)
                    convolver_ = service->createBuiltIn(kHall, rate_);
                else
                    convolver_ = service->createFromAudio(*impulse_, rate_, 10.0, 0.85);
            }
            convPredelayL_.setSize(predelaySize);
            convPredelayR_.setSize(predelaySize);
            for (auto* list : {&convInL_, &convInR_, &convOutL_, &convOutR_})
                list->assign(block, 0.0f);
        }
        zeros_.assign(block, 0.0f);

        predelayLine_.setSize(predelaySize);
        for (int k = 0; k < kDiffusers; ++k) {
            diffuserDelays_[k] = reverbDiffuserDelay(k, rate_);
            diffusers_[k].setSize(static_cast<size_t>(diffuserDelays_[k]) + 12);
        }
        for (int i = 0; i < kLines; ++i) {
            lines_[i].setSize(reverbLineCapacity(i, rate_));
            lengths_[i] = targetLength(i);
        }
        glideCoef_ = dsp::approachCoef(kGlideSeconds, rate_);
        updateDamping();
    }

    void reset() override {
        predelayLine_.clear();
        if (convolver_) convolver_->reset();
        convPredelayL_.clear();
        convPredelayR_.clear();
        lowcutL_.state = lowcutR_.state = 0.0f;
        for (auto& d : diffusers_) d.clear();
        for (auto& line : lines_) line.clear();
        for (auto& f : dampingFilters_) f.state = 0.0f;
    }

    void process(const PortInputs& in, float* const* out, int frames) override {
        const float* const* port = in.ports[0];
        const float* inL = port && port[0] ? port[0] : zeros_.data();
        const float* inR = port && port[1] ? port[1] : zeros_.data();
        if (convolution_) {
            if (convolver_)
                processConvolution(inL, inR, out, frames);
            else
                for (int i = 0; i < frames; ++i) out[0][i] = inL[i], out[1][i] = inR[i];
            return;
        }
        processNetwork(inL, inR, out, frames);
    }

private:
    float targetLength(int line) const { return reverbLineLength(line, size_, rate_); }

    // Predelay in samples, never below the read clamp of 2.
    float predelaySamples() const {
        return std::max(static_cast<float>(rate_ / 1000.0 * predelay_), 2.0f);
    }

    void updateDamping() {
        if (rate_ <= 0) return;
        const double cutoff = damping_ < 500.0f ? 500.0 : std::min<double>(damping_, 0.45 * rate_);
        const float coef = dsp::onePoleCoef(cutoff, rate_);
        for (auto& f : dampingFilters_) f.coef = coef;
        const double lowcut = lowcut_ < 10.0f ? 10.0 : lowcut_ > 2000.0f ? 2000.0 : lowcut_;
        lowcutL_.coef = lowcutR_.coef = dsp::onePoleCoef(lowcut, rate_);
    }

    // Equal-power mix of the dry input and the wet (left, right) after the width.
    void mixOut(float dryL, float dryR, float wetL, float wetR, float dry, float wet, float* outL,
                float* outR) const {
        const float mid = (wetL + wetR) * 0.5f;
        const float side = (wetL - wetR) * 0.5f * width_;
        *outL = dryL * dry + (mid + side) * wet;
        *outR = dryR * dry + (mid - side) * wet;
    }

    void processConvolution(const float* inL, const float* inR, float* const* out, int frames) {
        const float pd = predelaySamples();
        for (int i = 0; i < frames; ++i) {
            convInL_[i] = convPredelayL_.read(pd);
            convPredelayL_.write(inL[i]);
            convInR_[i] = convPredelayR_.read(pd);
            convPredelayR_.write(inR[i]);
        }
        convolver_->process(convInL_, convInR_, convOutL_, convOutR_, frames);
        if (frames < 1) return;
        const float a = mix_ * static_cast<float>(dsp::kPi) / 2.0f;
        const float dry = std::cos(a), wet = std::sin(a);
        for (int i = 0; i < frames; ++i) {
            // Low cut (x minus its low-pass), then the damping low-pass.
            const float highL = convOutL_[i] - lowcutL_.lowpass(convOutL_[i]);
            const float highR = convOutR_[i] - lowcutR_.lowpass(convOutR_[i]);
            const float wetL = dampingFilters_[0].lowpass(highL);
            const float wetR = dampingFilters_[1].lowpass(highR);
            mixOut(inL[i], inR[i], wetL, wetR, dry, wet, &out[0][i], &out[1][i]);
        }
    }

    void processNetwork(const float* inL, const float* inR, float* const* out, int frames) {
        const float v = std::min(static_cast<float>(frames) * glideCoef_, 1.0f);
        std::array<float, kLines> gains;
        for (int i = 0; i < kLines; ++i) {
            lengths_[i] += (targetLength(i) - lengths_[i]) * v;
            gains[i] = reverbLineGain(lengths_[i], decay_, rate_);
        }
        if (frames < 1) return;

        const float pd = predelaySamples();
        const float a = mix_ * static_cast<float>(dsp::kPi) / 2.0f;
        const float dry = std::cos(a), wet = std::sin(a);
        const float modStep = static_cast<float>(kModHz / rate_);
        const float modDepth = static_cast<float>(kModDepthSeconds * rate_);
        // Within the block only lines 1 and 5 move (the modulation); the other
        // lines and the predelay are split into whole samples and fraction once.
        const DelayLine::Tap<float> predelayTap = predelayLine_.tap(pd);
        std::array<DelayLine::Tap<float>, kLines> taps;
        for (int l = 0; l < kLines; ++l) taps[l] = lines_[l].tap(lengths_[l]);
        std::array<std::uint64_t, kDiffusers> diffuserTaps;
        for (int k = 0; k < kDiffusers; ++k)
            diffuserTaps[k] = diffusers_[k].tap(static_cast<float>(diffuserDelays_[k])).whole;
        // The damping and the matrix take the eight lines as two vectors of four
        // (lines 0-3 and 4-7).
        const Lines4 gain = load(gains);
        std::array<float, kLines> lanes;
        for (int l = 0; l < kLines; ++l) lanes[l] = dampingFilters_[l].coef;
        const Lines4 coef = load(lanes);
        for (int l = 0; l < kLines; ++l) lanes[l] = dampingFilters_[l].state;
        Lines4 state = load(lanes);
        // The block goes in chunks short enough that every line read of a chunk
        // reaches only samples written before it: the chunk's reads are made
        // first, the fixed lines' four at a time.
        std::uint64_t shortest = kChunk + 1;
        for (int l = 0; l < kLines; ++l) {
            const float reach = l == 1 || l == 5 ? lengths_[l] - modDepth : lengths_[l];
            shortest = std::min(shortest, lines_[l].tap(reach).whole);
        }
        const int span = static_cast<int>(std::max<std::uint64_t>(shortest - 1, 1));
        alignas(16) float reads[kLines][kChunk];
        for (int start = 0; start < frames; start += span) {
            const int n = std::min(span, frames - start);
            for (int i = 0; i < n; ++i) {
                modPhase_ += modStep;
                if (modPhase_ >= 1.0f) modPhase_ -= 1.0f;
                const float m = dsp::fastSinTurns(modPhase_) * modDepth;
                reads[1][i] = readAhead(lines_[1], lines_[1].tap(lengths_[1] + m), i);
                reads[5][i] = readAhead(lines_[5], lines_[5].tap(lengths_[5] + -m), i);
            }
            for (int l : {0, 2, 3, 4, 6, 7}) readFixed(lines_[l], taps[l], n, reads[l]);

            for (int i = 0; i < n; ++i) {
                const int f = start + i;
                float x = predelayLine_.read(predelayTap);
                predelayLine_.write((inL[f] + inR[f]) * 0.5f);
                for (int k = 0; k < kDiffusers; ++k) {
                    const float z = diffusers_[k].readWhole(diffuserTaps[k]);
                    const float w = x + kAllpassGain * z;
                    diffusers_[k].write(w);
                    x = z - kAllpassGain * w;
                }
                Lines4 mixed;
                for (int h = 0; h < 2; ++h) {
                    const float* r = &reads[4 * h][i];
                    const Float4 read = {r[0], r[kChunk], r[2 * kChunk], r[3 * kChunk]};
                    state[h] = (1.0f - coef[h]) * read + coef[h] * state[h];
                    mixed[h] = hadamard4(state[h] * gain[h]);
                }
                const Float4 low = mixed[0];
                mixed[0] = low + mixed[1];
                mixed[1] = low - mixed[1];
                for (int h = 0; h < 2; ++h) {
                    const Float4 fed = mixed[h] * kHadamardScale + kInjection * x;
                    for (int j = 0; j < 4; ++j) lines_[4 * h + j].write(fed[j]);
                }
                // Rows 1 and 2 of the matrix are the output taps.
                mixOut(inL[f], inR[f], kTapGain * mixed[0][1], kTapGain * mixed[0][2], dry, wet,
                       &out[0][f], &out[1][f]);
            }
        }
        for (int l = 0; l < kLines; ++l) dampingFilters_[l].state = state[l / 4][l % 4];
    }

    // What `line.read(at)` will give `ahead` writes from now, when all the
    // samples it reaches are already written (ahead below at.whole - 1).
    static float readAhead(const DelayLine& line, DelayLine::Tap<float> at, int ahead) {
        at.whole -= static_cast<std::uint64_t>(ahead);
        return line.read(at);
    }

    // The reads of `n` samples at one tap, as readAhead gives them: where the
    // samples lie in one stretch of the buffer, four at a time.
    static void readFixed(const DelayLine& line, const DelayLine::Tap<float>& at, int n,
                          float* out) {
        // Sample i interpolates between the four from first + i on (oldest first).
        const std::uint64_t first = (line.position - at.whole - 2) & line.mask;
        if (first + static_cast<std::uint64_t>(n) + 3 > line.mask + 1) {
            for (int i = 0; i < n; ++i) out[i] = readAhead(line, at, i);
            return;
        }
        const float* p = line.buffer.data() + first;
        const Float4 t = Float4{} + at.fraction;
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            Float4 y[4];
            std::memcpy(y, p + i, sizeof y[0]);
            std::memcpy(y + 1, p + i + 1, sizeof y[0]);
            std::memcpy(y + 2, p + i + 2, sizeof y[0]);
            std::memcpy(y + 3, p + i + 3, sizeof y[0]);
            const Float4 r = dsp::catmullRom<Float4, float>(y[3], y[2], y[1], y[0], t);
            std::memcpy(out + i, &r, sizeof r);
        }
        for (; i < n; ++i)
            out[i] = dsp::catmullRom<float>(p[i + 3], p[i + 2], p[i + 1], p[i], at.fraction);
    }

    double rate_ = 0.0;
    float predelay_ = 20.0f, size_ = 1.0f, decay_ = 2.5f, damping_ = 7000.0f, width_ = 1.0f,
          mix_ = 0.25f;
    DelayLine predelayLine_;
    std::array<DelayLine, kDiffusers> diffusers_;
    std::array<int, kDiffusers> diffuserDelays_{};
    std::array<DelayLine, kLines> lines_;
    std::array<float, kLines> lengths_{};
    std::array<OnePole, kLines> dampingFilters_;
    float glideCoef_ = 0.0f;
    float modPhase_ = 0.0f;
    bool convolution_ = false;
    int space_ = kHall;
    float lowcut_ = 20.0f;
    std::shared_ptr<const dsp::AudioData> impulse_;
    std::unique_ptr<Convolver> convolver_;
    DelayLine convPredelayL_, convPredelayR_;
    OnePole lowcutL_, lowcutR_;
    std::vector<float> convInL_, convInR_, convOutL_, convOutR_;
    std::vector<float> zeros_;  // input of an unwired port
};

}  // namespace

ModuleType reverbType() {
    ModuleType t;
    t.name = "reverb";
    t.description =
        "Reverb: algorithmic (feedback delay network) or convolution with built-in spaces or an "
        "impulse file";
    t.inputs = {"in"};
    t.params = {
        numberParam("predelay", 0.0f, 250.0f, 20.0f, "ms"),
        numberParam("size", 0.25f, 2.0f, 1.0f),
        numberParam("decay", 0.1f, 30.0f, 2.5f, "s"),
        numberParam("damping", 500.0f, 20000.0f, 7000.0f, "Hz"),
        numberParam("width", 0.0f, 1.0f, 1.0f),
        numberParam("mix", 0.0f, 1.0f, 0.25f),
        choiceParam("mode", {"algorithmic", "convolution"}, 0.0f, true),
        choiceParam("space", {"room", "studio", "hall", "church", "plate", "file"}, 2.0f, true),
        numberParam("lowcut", 20.0f, 1000.0f, 20.0f, "Hz"),
    };
    t.create = [] { return std::make_unique<Reverb>(); };
    return t;
}

}  // namespace orvane::modules
