// "compressor": one stereo dynamics processor with five modes (compressor, lookahead
// limiter, gate, expander, transient shaper). Detection is stereo-linked (the louder
// channel decides) and follows the "sc" input when it is connected; the lookahead
// delays the audio and is reported as latency. Meter "gr": the largest gain
// reduction of the last call in dB.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/memory_need.h"
#include "engine/dsp/fast_math.h"
#include "engine/dsp/math.h"
#include "engine/dsp/sliding_minimum.h"
#include "engine/modules/param_builders.h"
#include "engine/modules/types.h"

namespace orvane::modules {
namespace {

enum Mode : int { kCompressor = 0, kLimiter = 1, kGate = 2, kExpander = 3, kTransient = 4 };

// Frames whose gains are worked out together before the audio is processed.
constexpr int kChunk = 64;

// Level in dB, floored at -180 dB so that silence stays finite (within 2e-5 dB
// of 20 log10, see fastGainToDb).
inline float levelDb(float x) { return dsp::fastGainToDb(std::max(x, 1e-9f)); }

class Dynamics final : public Module {
public:
    void prepare(double sampleRate, int) override {
        rate_ = sampleRate;
        if (rate_ > 0.0) updateTimeCoefs();
        if (!makeupSet_) {
            makeupCurrent_ = makeupTarget_ = 1.0f;
            makeupSet_ = true;
        }
        if (!mixSet_) {
            mixCurrent_ = mixTarget_ = 1.0f;
            mixSet_ = true;
        }
        lookaheadSamples_ =
            std::max(0, static_cast<int>(std::lround(lookaheadMs_ * 0.001 * sampleRate)));
        const size_t places = static_cast<size_t>(lookaheadSamples_) + 1;
        stateMemoryNeed(places * (3 * sizeof(float) + dsp::SlidingMinimum::bytesPerPlace()));
        delayLeft_.assign(places, 0.0f);
        delayRight_.assign(places, 0.0f);
        averageRing_.assign(places, 1.0f);
        needMinimum_.prepare(static_cast<int>(places));
        averageSum_ = static_cast<double>(places);
        delayIndex_ = averageIndex_ = 0;
        if (rate_ > 0.0) {
            fastAttack_ = msCoef(0.1);
            fastRelease_ = msCoef(20.0);
            slowAttack_ = msCoef(15.0);
            slowRelease_ = msCoef(250.0);
        }
    }

    void reset() override {
        reductionDb_ = 0.0f;
        gateGain_ = 1.0f;
        limiterGain_ = 1.0f;
        holdCounter_ = 0;
        fastEnv_ = slowEnv_ = longEnv_ = 0.0f;
        std::fill(delayLeft_.begin(), delayLeft_.end(), 0.0f);
        std::fill(delayRight_.begin(), delayRight_.end(), 0.0f);
        needMinimum_.reset();
        std::fill(averageRing_.begin(), averageRing_.end(), 1.0f);
        averageSum_ = static_cast<double>(averageRing_.size());
    }

    int latencySamples() const override { return lookaheadSamples_; }

    float meter(int index) const override { return index == 0 ? meterValue_ : 0.0f; }

    void setParam(int index, float value) override {
        if (!std::isfinite(value)) return;
        switch (index) {
            case 0:
                threshold_ = value;
                gainsStale_ = true;
                break;
            case 1:
                ratio_ = std::max(value, 1.0f);
                break;
            case 2:
                attackMs_ = std::max(value, 0.01f);
                if (rate_ > 0.0) updateTimeCoefs();
                break;
            case 3:
                releaseMs_ = std::max(value, 1.0f);
                if (rate_ > 0.0) updateTimeCoefs();
                break;
            case 4:
                knee_ = std::max(value, 0.0f);
                break;
            case 5:
                makeupTarget_ = dsp::dbToGain(value);
                if (!makeupSet_) makeupCurrent_ = makeupTarget_;
                makeupSet_ = true;
                break;
            case 6:
                mixTarget_ = std::clamp(value, 0.0f, 1.0f);
                if (!mixSet_) mixCurrent_ = mixTarget_;
                mixSet_ = true;
                break;
            case 7:
                mode_ = std::clamp(static_cast<int>(std::clamp(value, -1.0f, 5.0f)), 0, 4);
                break;
            case 8:
                ceiling_ = value;
                gainsStale_ = true;
                break;
            case 9:
                range_ = std::min(value, 0.0f);
                gainsStale_ = true;
                break;
            case 10:
                holdMs_ = std::max(value, 0.0f);
                break;
            case 11:
                punch_ = std::clamp(value, -1.0f, 1.0f);
                break;
            case 12:
                sustain_ = std::clamp(value, -1.0f, 1.0f);
                break;
            case 13:
                lookaheadMs_ = std::clamp(value, 0.0f, 10.0f);
                break;
            default:
                break;
        }
    }

    void process(const PortInputs& in, float* const* out, int frames) override {
        if (frames <= 0) {
            meterValue_ = 0.0f;
            makeupCurrent_ = makeupTarget_;
            mixCurrent_ = mixTarget_;
            return;
        }
        const float* sigL = in.ports[0][0];
        const float* sigR = in.ports[0][1];
        const bool sidechain = in.connected[1] && in.ports[1] != nullptr;
        const float* detL = sidechain ? in.ports[1][0] : sigL;
        const float* detR = sidechain ? in.ports[1][1] : sigR;

        const float mixStep = (mixTarget_ - mixCurrent_) / static_cast<float>(frames);
        const float makeupStep = (makeupTarget_ - makeupCurrent_) / static_cast<float>(frames);
        if (gainsStale_) {
            ceilingGain_ = dsp::dbToGain(ceiling_);
            drive_ = dsp::dbToGain(ceiling_ - threshold_);
            rangeGain_ = dsp::dbToGain(range_);
            gainsStale_ = false;
        }
        const float ceilingGain = ceilingGain_;
        const float drive = drive_;
        const float rangeGain = rangeGain_;
        const int holdSamples = static_cast<int>(holdMs_ * 0.001 * rate_);
        // The smallest metered gain of the call; its reduction in dB is the meter.
        float smallestGain = 1.0f;

        // The frames go in chunks: first the gain of each frame (the compressor,
        // the expander and the limiter over the whole chunk at once), then the
        // lookahead delay, then the audio.
        std::array<float, kChunk> gains;
        std::array<float, kChunk> delayedL, delayedR;
        for (int start = 0; start < frames; start += kChunk) {
            const int n = std::min(kChunk, frames - start);
            if (mode_ == kCompressor || mode_ == kExpander) {
                reductionGains(detL + start, detR + start, n, gains);
                for (int i = 0; i < n; ++i) smallestGain = std::min(smallestGain, gains[i]);
            } else if (mode_ == kLimiter) {
                // The limiter always detects on the signal, never on the sidechain.
                smallestGain = std::min(smallestGain, limiterGains(sigL + start, sigR + start, n,
                                                                   drive, ceilingGain, gains));
            } else {
                for (int i = 0; i < n; ++i) {
                    const int f = start + i;
                    const float level = dsp::detectorLevel(detL[f], detR[f]);
                    const float g = mode_ == kGate ? gateGain(level, holdSamples, rangeGain)
                                                   : transientGain(level);
                    gains[i] = g;
                    smallestGain = std::min(smallestGain, g);
                }
            }

            const float* dL = sigL + start;
            const float* dR = sigR + start;
            if (lookaheadSamples_ > 0) {
                delayChunk(delayLeft_, dL, delayedL.data(), n);
                delayChunk(delayRight_, dR, delayedR.data(), n);
                delayIndex_ = (delayIndex_ + n) % (lookaheadSamples_ + 1);
                dL = delayedL.data();
                dR = delayedR.data();
            }
            float* outL = out[0] + start;
            float* outR = out[1] + start;
            if (mixStep == 0.0f && makeupStep == 0.0f) {
                // Steady mix and makeup: every frame sees current + 0.
                mixCurrent_ += mixStep;
                makeupCurrent_ += makeupStep;
                writeSteady(dL, dR, gains.data(), n, ceilingGain, outL, outR);
                continue;
            }
            for (int i = 0; i < n; ++i) {
                const float g = gains[i];
                mixCurrent_ += mixStep;
                makeupCurrent_ += makeupStep;
                float wetL = g * dL[i], wetR = g * dR[i];
                if (mode_ == kLimiter) {
                    wetL = std::clamp(wetL, -ceilingGain, ceilingGain);
                    wetR = std::clamp(wetR, -ceilingGain, ceilingGain);
                } else {
                    wetL *= makeupCurrent_;
                    wetR *= makeupCurrent_;
                }
                outL[i] = dL[i] * (1.0f - mixCurrent_) + wetL * mixCurrent_;
                outR[i] = dR[i] * (1.0f - mixCurrent_) + wetR * mixCurrent_;
            }
        }
        // -20 log10 is decreasing, so the largest reduction is that of the smallest gain.
        meterValue_ = std::max(0.0f, -levelDb(smallestGain));
        makeupCurrent_ = makeupTarget_;
        mixCurrent_ = mixTarget_;
    }

private:
    float msCoef(double ms) const { return dsp::smoothingCoef(ms * 0.001, rate_); }

    void updateTimeCoefs() {
        attackCoef_ = msCoef(attackMs_);
        releaseCoef_ = msCoef(releaseMs_);
    }

    // The compressor's and the expander's gains of `n` frames: the reduction
    // target of every frame's level (downward compression above the threshold
    // with a quadratic soft knee; downward expansion below it, no deeper than the
    // range), followed in dB (attack while the reduction deepens) and turned into
    // gain. Level and gain conversions run over the whole chunk (they vectorise);
    // only the follower goes frame by frame.
    void reductionGains(const float* detL, const float* detR, int n,
                        std::array<float, kChunk>& gains) {
        std::array<float, kChunk> values;
        for (int i = 0; i < n; ++i)
            values[i] = std::max(dsp::detectorLevel(detL[i], detR[i]), 1e-9f);
        std::fill(values.begin() + n, values.end(), 1.0f);
        // Four levels at a time in vector registers (a comparison is a lane mask).
        using dsp::Float4;
        const float threshold = threshold_;
        for (int i = 0; i < kChunk; i += 4) {
            Float4 level;
            std::memcpy(&level, &values[i], sizeof level);
            const Float4 db = 6.02059991f * dsp::fastLog2Normal(level);
            Float4 target;
            if (mode_ == kCompressor) {
                const float slope = 1.0f / ratio_ - 1.0f;
                const float halfKnee = knee_ / 2.0f;
                const Float4 x = db - threshold;
                const Float4 line = slope * x;
                Float4 curve = line;
                if (knee_ > 0.0f) {
                    const Float4 k = x + halfKnee;
                    curve = x < halfKnee ? slope * k * k / (2.0f * knee_) : line;
                }
                target = x <= -halfKnee ? Float4{} : curve;
            } else {
                const Float4 below = threshold - db;
                const Float4 deep = -(ratio_ - 1.0f) * below;
                const Float4 floored = deep < range_ ? Float4{} + range_ : deep;
                target = below > 0.0f ? floored : Float4{};
            }
            std::memcpy(&values[i], &target, sizeof target);
        }
        float reduction = reductionDb_;
        float deepest = 0.0f;
        for (int i = 0; i < n; ++i) {
            const float target = values[i];
            const float coef = reduction > target ? attackCoef_ : releaseCoef_;
            reduction = coef * reduction + (1.0f - coef) * target;
            values[i] = reduction;
            deepest = std::min(deepest, reduction);
        }
        reductionDb_ = reduction;
        std::fill(values.begin() + n, values.end(), 0.0f);
        // 2^(dB / 20 log2 10) below 2^-126 (about -758 dB, only for absurd
        // levels) leaves the range of the branchless form.
        if (deepest * 0.166096405f >= -126.0f) {
            for (int i = 0; i < kChunk; ++i)
                gains[i] = dsp::fastExp2InRange(values[i] * 0.166096405f);
        } else {
            for (int i = 0; i < n; ++i) gains[i] = dsp::fastDbToGain(values[i]);
        }
    }

    // Opens above the threshold, stays open down to 4 dB below it, holds, then falls
    // to the range.
    float gateGain(float level, int holdSamples, float rangeGain) {
        const float db = levelDb(level);
        const bool opening = db > threshold_ || (db > threshold_ - 4.0f && gateOpen_);
        float target = rangeGain;
        if (opening) {
            holdCounter_ = holdSamples;
            gateOpen_ = true;
            target = 1.0f;
        } else if (holdCounter_ > 0) {
            --holdCounter_;
            if (holdCounter_ > 0) {
                target = 1.0f;
            } else {
                gateOpen_ = false;
            }
        } else {
            gateOpen_ = false;
        }
        const float coef = target > gateGain_ ? attackCoef_ : releaseCoef_;
        gateGain_ = coef * gateGain_ + (1.0f - coef) * target;
        return gateGain_;
    }

    // Brick-wall limiter: "threshold" drives the signal into the ceiling. With
    // lookahead the gain reaches each peak's need before the delayed peak plays, and a
    // moving average of the gain over the lookahead smooths the approach. Writes the
    // applied gains of `n` frames (drive included) and returns the smallest metered
    // gain (the reduction part alone). The needs go four frames at a time and the
    // averages' divisions two; the window minimum goes frame by frame in one
    // loop, the gain follower and the running sum in another.
    float limiterGains(const float* sigL, const float* sigR, int n, float drive, float ceilingGain,
                       std::array<float, kChunk>& gains) {
        using dsp::Float4;
        std::array<float, kChunk> needs;
        const Float4 c = Float4{} + ceilingGain;
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            Float4 l, r;
            std::memcpy(&l, sigL + i, sizeof l);
            std::memcpy(&r, sigR + i, sizeof r);
            const Float4 driven = detectorLevel4(l, r) * drive;
            const Float4 need = driven > c ? c / driven : Float4{} + 1.0f;
            std::memcpy(&needs[i], &need, sizeof need);
        }
        for (; i < n; ++i) {
            const float driven = dsp::detectorLevel(sigL[i], sigR[i]) * drive;
            needs[i] = driven > ceilingGain ? ceilingGain / driven : 1.0f;
        }
        // The release step toward r is r (1 - coef) + gain coef; its first term is
        // known before the follower reaches the frame.
        const float keep = releaseCoef_;
        const float take = 1.0f - keep;
        float gain = limiterGain_;
        float smallest = 1.0f;
        if (lookaheadSamples_ == 0) {
            for (int i = 0; i < n; ++i) {
                const float need = needs[i];
                gain = gain > need ? need : need * take + gain * keep;
                gains[i] = drive * gain;
                smallest = std::min(smallest, gain);
            }
            limiterGain_ = gain;
            return smallest;
        }
        // The ring of needs starts as all 1 and every need is at most 1.
        needMinimum_.pushAll(needs.data(), n);
        std::array<double, kChunk> sums;
        double sum = averageSum_;
        int index = averageIndex_;
        float* ring = averageRing_.data();
        const int places = static_cast<int>(averageRing_.size());
        for (int i = 0; i < n; ++i) {
            const float r = std::min(needs[i], 1.0f);
            gain = gain > r ? r : r * take + gain * keep;
            sum += static_cast<double>(gain) - ring[index];
            ring[index] = gain;
            index = index + 1 == places ? 0 : index + 1;
            sums[i] = sum;
        }
        limiterGain_ = gain;
        averageSum_ = sum;
        averageIndex_ = index;
        for (int i = n; i % 4 != 0; ++i) sums[i] = static_cast<double>(places);
        // m = min(sum / (L + 1), 1), two frames at a time.
        using Double2 = double __attribute__((vector_size(16)));
        using Float2 = float __attribute__((vector_size(8)));
        const Double2 count = Double2{} + static_cast<double>(places);
        Float4 low = Float4{} + 1.0f;
        for (int i = 0; i < n; i += 4) {
            Double2 a, b;
            std::memcpy(&a, &sums[i], sizeof a);
            std::memcpy(&b, &sums[i + 2], sizeof b);
            const Float2 qa = __builtin_convertvector(a / count, Float2);
            const Float2 qb = __builtin_convertvector(b / count, Float2);
            Float4 m = {qa[0], qa[1], qb[0], qb[1]};
            m = 1.0f < m ? Float4{} + 1.0f : m;  // std::min(m, 1)
            low = m < low ? m : low;             // lanes past n hold 1
            const Float4 g = drive * m;
            std::memcpy(&gains[i], &g, sizeof g);
        }
        for (int k = 0; k < 4; ++k) smallest = std::min(smallest, low[k]);
        return smallest;
    }

    // dsp::detectorLevel of four frames.
    static dsp::Float4 detectorLevel4(dsp::Float4 left, dsp::Float4 right) {
        using dsp::Float4;
        auto magnitude = [](Float4 x) {
            const Float4 a = std::bit_cast<Float4>(std::bit_cast<dsp::Uint4>(x) & 0x7fffffffu);
            return a <= 3.40282347e38f ? a : Float4{};
        };
        const Float4 l = magnitude(left), r = magnitude(right);
        return l > r ? l : r;
    }

    // Writes `n` samples into the lookahead's delay line at the delay index and
    // reads into `delayed` what each frame hears: the sample written L frames
    // before it. The caller advances the delay index.
    void delayChunk(std::vector<float>& line, const float* in, float* delayed, int n) const {
        const int places = lookaheadSamples_ + 1;
        float* ring = line.data();
        // Frames before the L-th read what the line held, from the place after the
        // delay index on; later ones read this chunk's own input.
        const int early = std::min(n, lookaheadSamples_);
        const int from = delayIndex_ + 1 == places ? 0 : delayIndex_ + 1;
        const int first = std::min(early, places - from);
        copy(delayed, ring + from, first);
        copy(delayed + first, ring, early - first);
        copy(delayed + early, in, n - early);
        // The line keeps the last L + 1 inputs, written from the delay index on.
        const int skip = std::max(0, n - places);
        const int to = (delayIndex_ + skip) % places;
        const int head = std::min(n - skip, places - to);
        copy(ring + to, in + skip, head);
        copy(ring, in + skip + head, n - skip - head);
    }

    static void copy(float* to, const float* from, int n) {
        if (n > 0) std::memcpy(to, from, sizeof(float) * static_cast<size_t>(n));
    }

    // The audio of `n` frames while mix and makeup hold still: the delayed signal
    // blended with its gained copy, clamped to the ceiling in the limiter and
    // raised by the makeup in every other mode, four frames at a time.
    void writeSteady(const float* dL, const float* dR, const float* gains, int n, float ceilingGain,
                     float* outL, float* outR) const {
        using dsp::Float4;
        const float mix = mixCurrent_;
        const float dry = 1.0f - mix;
        const bool limiter = mode_ == kLimiter;
        const float makeup = makeupCurrent_;
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            Float4 g, l, r;
            std::memcpy(&g, gains + i, sizeof g);
            std::memcpy(&l, dL + i, sizeof l);
            std::memcpy(&r, dR + i, sizeof r);
            Float4 wl = g * l, wr = g * r;
            if (limiter) {
                wl = clampTo(wl, ceilingGain);
                wr = clampTo(wr, ceilingGain);
            } else {
                wl *= makeup;
                wr *= makeup;
            }
            const Float4 ol = l * dry + wl * mix, orr = r * dry + wr * mix;
            std::memcpy(outL + i, &ol, sizeof ol);
            std::memcpy(outR + i, &orr, sizeof orr);
        }
        for (; i < n; ++i) {
            float wl = gains[i] * dL[i], wr = gains[i] * dR[i];
            if (limiter) {
                wl = std::clamp(wl, -ceilingGain, ceilingGain);
                wr = std::clamp(wr, -ceilingGain, ceilingGain);
            } else {
                wl *= makeup;
                wr *= makeup;
            }
            outL[i] = dL[i] * dry + wl * mix;
            outR[i] = dR[i] * dry + wr * mix;
        }
    }

    // std::clamp(x, -c, c) lane by lane.
    static dsp::Float4 clampTo(dsp::Float4 x, float c) {
        using dsp::Float4;
        const Float4 hi = Float4{} + c, lo = Float4{} - c;
        return x < lo ? lo : (hi < x ? hi : x);
    }

    // Transient shaper: a fast and a slow follower tell the attack, a fast and a long
    // one the sustain; "punch" and "sustain" turn them into gain (0.75 dB per dB).
    float transientGain(float level) {
        auto follow = [level](float& env, float rising, float falling) {
            env = (env - level) * (env < level ? rising : falling) + level;
        };
        follow(fastEnv_, fastAttack_, fastRelease_);
        follow(slowEnv_, slowAttack_, fastRelease_);
        follow(longEnv_, fastAttack_, slowRelease_);
        const float attackAmount = std::clamp(levelDb(fastEnv_) - levelDb(slowEnv_), 0.0f, 24.0f);
        const float sustainAmount = std::clamp(levelDb(longEnv_) - levelDb(fastEnv_), 0.0f, 24.0f);
        const float gainDb =
            std::clamp(0.75f * (punch_ * attackAmount + sustain_ * sustainAmount), -24.0f, 18.0f);
        return dsp::fastDbToGain(gainDb);
    }

    double rate_ = 0.0;
    int mode_ = kCompressor;
    float threshold_ = -18.0f;
    float ratio_ = 4.0f;
    float attackMs_ = 10.0f;
    float releaseMs_ = 120.0f;
    float knee_ = 6.0f;
    float ceiling_ = -0.3f;
    float range_ = -40.0f;
    float holdMs_ = 20.0f;
    float punch_ = 0.0f;
    float sustain_ = 0.0f;
    float lookaheadMs_ = 0.0f;
    float attackCoef_ = 0.0f;
    float releaseCoef_ = 0.0f;
    float reductionDb_ = 0.0f;
    float gateGain_ = 1.0f;
    float limiterGain_ = 1.0f;
    bool gateOpen_ = false;
    int holdCounter_ = 0;
    float fastAttack_ = 0.0f, fastRelease_ = 0.0f, slowAttack_ = 0.0f, slowRelease_ = 0.0f;
    float fastEnv_ = 0.0f, slowEnv_ = 0.0f, longEnv_ = 0.0f;
    int lookaheadSamples_ = 0;
    int delayIndex_ = 0;
    int averageIndex_ = 0;
    std::vector<float> delayLeft_;
    std::vector<float> delayRight_;
    // The lookahead limiter's gain needs: the minimum over the last L + 1 of them.
    dsp::SlidingMinimum needMinimum_;
    std::vector<float> averageRing_;
    double averageSum_ = 1.0;
    float makeupCurrent_ = 1.0f, makeupTarget_ = 1.0f;
    bool makeupSet_ = false;
    float mixCurrent_ = 1.0f, mixTarget_ = 1.0f;
    bool mixSet_ = false;
    float meterValue_ = 0.0f;
    // The ceiling, the limiter's drive and the gate's range as gains, worked out
    // again only after one of their settings changed.
    bool gainsStale_ = true;
    float ceilingGain_ = 1.0f, drive_ = 1.0f, rangeGain_ = 1.0f;
};

}  // namespace

ModuleType compressorType() {
    ModuleType t;
    t.name = "compressor";
    t.description =
        "Dynamics: compressor, limiter, gate, expander or transient shaper, with sidechain input";
    t.inputs = {"in", "sc"};
    t.meters = {"gr"};
    ParamDesc lookahead = numberParam("lookahead", 0.0f, 10.0f, 0.0f, "ms");
    lookahead.fixed = true;
    t.params = {
        numberParam("threshold", -60.0f, 0.0f, -18.0f, "dB"),
        numberParam("ratio", 1.0f, 20.0f, 4.0f),
        numberParam("attack", 0.05f, 200.0f, 10.0f, "ms"),
        numberParam("release", 5.0f, 2000.0f, 120.0f, "ms"),
        numberParam("knee", 0.0f, 24.0f, 6.0f, "dB"),
        numberParam("makeup", -12.0f, 24.0f, 0.0f, "dB"),
        numberParam("mix", 0.0f, 1.0f, 1.0f),
        choiceParam("mode", {"compressor", "limiter", "gate", "expander", "transient"}, 0.0f),
        numberParam("ceiling", -24.0f, 0.0f, -0.3f, "dB"),
        numberParam("range", -80.0f, 0.0f, -40.0f, "dB"),
        numberParam("hold", 0.0f, 500.0f, 20.0f, "ms"),
        numberParam("punch", -1.0f, 1.0f, 0.0f),
        numberParam("sustain", -1.0f, 1.0f, 0.0f),
        lookahead,
    };
    t.create = [] { return std::make_unique<Dynamics>(); };
    return t;
}

}  // namespace orvane::modules
