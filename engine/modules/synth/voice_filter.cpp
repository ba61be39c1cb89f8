/*
 * Turns a voice's filter settings into coefficients and runs stereo audio through up to two
 * filters. FilterBlock::decode fixes the count, kinds and routing for a block; process and
 * processRun then get coefficients through coefsAt, which calls filterCutoff and setCoefs when an
 * input has changed. The samples go through step, one compiled variant per kind, reached via run
 * for one frame or via span and spanOf for a run of frames. Both paths share the channel states,
 * the coefficient cache and the comb lines, so they can alternate on one voice.
 */
#include "engine/modules/synth/voice_filter.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "engine/dsp/math.h"

namespace orvane::modules::synth {

// Key tracking and envelope add up in octaves before one exponential. With cutoff 1000, keyTrack 1
// and pitch 72, tracking gives 1 octave; envAmount 0.5 at envelope2 0.5 adds 2 more, so the result
// is 1000 x 2^3 = 8000 Hz.
double filterCutoff(float cutoff, float keyTrack, float envAmount, double pitch, float envelope2,
                    double rate) {
    const double octaves = static_cast<double>(keyTrack) * (pitch - 60.0) / 12.0 +
                           static_cast<double>(envAmount) * 8.0 * static_cast<double>(envelope2);
    const double hz = static_cast<double>(cutoff) * std::exp2(octaves);
    // Written as a negated comparison so that a NaN also lands on the minimum. The upper limit,
    // 21600 Hz at a rate of 48000, keeps the tangent in setCoefs finite and positive.
    if (!(hz >= kMinFilterCutoff)) return kMinFilterCutoff;
    return std::min(hz, kMaxFilterCutoffShare * rate);
}

FilterBlock FilterBlock::decode(const Shared& shared, const float* values, double rate) {
    FilterBlock b;
    b.rate = rate;
    b.count = dsp::roundedIn(values[shared.layoutFilters], 0, Shared::kFilters);
    // Kinds and setting indices are filled in for both filters, even when the count leaves one out
    // of use.
    for (int f = 0; f < Shared::kFilters; ++f) {
        b.settings[f] = shared.filters[f];
        b.kinds[f] = static_cast<FilterKind>(dsp::roundedIn(
            values[shared.filters[f].type], 0, static_cast<int>(FilterKind::kFormant)));
    }
    // Parallel routing needs both filters, because the parallel branches address filters 0 and 1
    // directly. With one filter the series loop handles it whatever the routing says.
    b.parallel = b.count >= 2 && dsp::isOn(values[shared.routing]);
    b.balance = shared.balance;
    return b;
}

void VoiceFilter::prepare() {
    // The emptiness check makes a repeated call neither reallocate nor clear lines that are
    // already sounding.
    if (combLines_.empty()) combLines_.assign(Shared::kFilters * 2 * kCombSize, 0.0f);
}

void VoiceFilter::reset() {
    channels_ = {};
    // Dropping the cache marks its entries invalid, so the first frame after a reset computes
    // fresh coefficients.
    cache_ = {};
    // Zeroes the existing storage without resizing it, so a note start does not allocate; before
    // prepare() there is nothing to fill.
    std::fill(combLines_.begin(), combLines_.end(), 0.0f);
}

VoiceFilter::Coefs VoiceFilter::coefsFor(FilterKind kind, double cutoff, float resonance,
                                         float drive, double rate) {
    Coefs k;
    setCoefs(k, kind, cutoff, resonance, drive, rate);
    return k;
}

// Rewrites k in place. The kind and drive fields are set before any early return because callers
// read them whatever the kind; the other fields are written just for the kind that uses them.
void VoiceFilter::setCoefs(Coefs& k, FilterKind kind, double cutoff, float resonance, float drive,
                           double rate) {
    k.kind = kind;
    k.drive = false;
    k.driveGain = 1.0f;
    k.driveNorm = 1.0f;
    if (kind == FilterKind::kOff) return;
    // At drive 1 the gain is 10 and the divisor about 3.16: a quiet signal comes out about 3.16
    // times louder, while a loud one saturates near 0.32.
    if (drive > 0.001f) {
        k.drive = true;
        k.driveGain = 1.0f + 9.0f * drive;
        k.driveNorm = std::sqrt(k.driveGain);
    }
    const float r = std::clamp(resonance, 0.0f, 1.0f);
    // The scale is logarithmic, so the geometric middle, about 632 Hz, gives position 0.5.
    if (kind == FilterKind::kFormant) {
        // The vowel position runs from 0 at 20 Hz to 1 at 20 kHz (ln 1000 = 6.9077554).
        const auto position = static_cast<float>(
            std::log(std::max(cutoff, kMinFilterCutoff) / kMinFilterCutoff) / 6.9077554);
        k.formant = Formant::coefficients(position, r, rate);
        return;
    }
    // At 48000 Hz a cutoff of 440 Hz gives 109.09 samples: delay 109, fraction 0.09. The upper
    // limit keeps the delay plus the extra sample read for interpolation inside the 4096-sample
    // ring.
    if (kind == FilterKind::kComb) {
        // A delay of one period of the cutoff, 2 to 4090 samples, fed back by up to 0.97.
        const double d = std::clamp(rate / std::max(cutoff, kMinFilterCutoff), 2.0, 4090.0);
        k.combDelay = static_cast<int>(d);
        k.combFraction = static_cast<float>(d - k.combDelay);
        k.combFeedback = 0.97f * r;
        return;
    }
    // The usual prewarped gain of a trapezoidal integrator; about 0.0655 for 1000 Hz at 48000. It
    // needs a cutoff below half the rate, which filterCutoff ensures; a direct caller of filter()
    // must ensure it too.
    const auto g = static_cast<float>(std::tan(dsp::kPi * cutoff / rate));
    const float damping = 2.0f - 1.96f * r;  // 2 (no resonance) down to 0.04
    switch (kind) {
        case FilterKind::kLadder:
            // Gain of one trapezoidal one-pole stage, below 1 for positive g. Its powers are
            // stored because the feedback solution in step weighs the four stage states by them.
            k.ladderG = g / (1.0f + g);
            k.ladderG2 = k.ladderG * k.ladderG;
            k.ladderG3 = k.ladderG2 * k.ladderG;
            k.ladderG4 = k.ladderG3 * k.ladderG;
            // Reaches 3.92 at full resonance, just under the gain of 4 at which a linear four-pole
            // ladder oscillates by itself.
            k.ladderQ = 0.98f * r * 4.0f;
            break;
        case FilterKind::kPeak:
            // Damping is fixed here; resonance sets how much band signal is added instead, from
            // 0.5 to 6.5 times.
            k.first = SvfCoefs::make(g, 1.0f);
            k.peakGain = 6.0f * r + 0.5f;
            break;
        case FilterKind::kLowpass24:
        case FilterKind::kHighpass24:
            // Resonance acts on the first stage alone. The second keeps a fixed damping, so the
            // resonant peak is not applied twice.
            k.first = SvfCoefs::make(g, damping);
            k.second = SvfCoefs::make(g, 1.414f);
            break;
        default:
            k.first = SvfCoefs::make(g, damping);
            break;
    }
}

// K is a template argument, so the switch is settled at compile time and each variant touches just
// the states of its own kind.
template <FilterKind K>
float VoiceFilter::step(Channel& ch, const Coefs& k, float x, float* line) {
    switch (K) {
        case FilterKind::kLowpass12:
            return ch.first.run(x, k.first).low;
        case FilterKind::kLowpass24:
            return ch.second.run(ch.first.run(x, k.first).low, k.second).low;
        case FilterKind::kHighpass12:
            return ch.first.run(x, k.first).high;
        case FilterKind::kHighpass24:
            return ch.second.run(ch.first.run(x, k.first).high, k.second).high;
        case FilterKind::kBandpass:
            return ch.first.run(x, k.first).band;
        case FilterKind::kNotch:
            // At the centre frequency the band output of a state-variable filter is the input
            // divided by k, so scaling by k makes the two cancel.
            return x - k.first.k * ch.first.run(x, k.first).band;
        case FilterKind::kPeak:
            return x + k.peakGain * ch.first.run(x, k.first).band;
        case FilterKind::kLadder: {
            // Four trapezoidal one-poles in a row with their zero-delay feedback solved
            // linearly, and a tanh on the input of the first stage.
            std::array<float, 4>& s = ch.ladder;
            const float G = k.ladderG;
            const float q = k.ladderQ;
            // S is what the four stored states alone contribute to the last stage's output. Adding
            // the input's share, G^4 x, and solving for the feedback gives the estimate. With zero
            // states, G 0.5, q 2 and x 1 it is 0.0625 / 1.125 = 0.056, so the first stage receives
            // tanh(0.889) = 0.711.
            const float S = (k.ladderG3 * s[0] + k.ladderG2 * s[1] + G * s[2] + s[3]) * (1.0f - G);
            const float estimate = (k.ladderG4 * x + S) / (1.0f + q * k.ladderG4);
            float y = std::tanh(x - q * estimate);
            // Each stage's output y feeds the next one, and its state moves by 2v, the trapezoidal
            // update. The states are references, so this changes the channel itself.
            for (float& state : s) {
                const float v = (y - state) * G;
                y = state + v;
                state = y + v;
            }
            // Feedback lowers the level of low frequencies to 1 / (1 + q) for small signals; this
            // gain restores part of it. At q 3.92 the level is about 0.6 instead of 0.2.
            return (1.0f + 0.5f * q) * y;
        }
        case FilterKind::kComb: {
            if (!line) return x;
            const uint32_t w = ch.combWrite;
            const uint32_t i = static_cast<uint32_t>(k.combDelay);
            // Unsigned subtraction wraps and the mask folds it into the ring: write slot 5 with
            // delay 109 reads slot 3992. Both reads come before the write below.
            const float near = line[(w - i) & kCombMask];
            const float far = line[(w - i - 1) & kCombMask];
            const float y = (near + (far - near) * k.combFraction) * k.combFeedback + x;
            // The line stores the saturated value, so what returns through the feedback stays
            // within 0.97 in size, while the output is taken from the unsaturated y.
            line[w] = std::tanh(y);
            ch.combWrite = (w + 1) & kCombMask;
            return 0.6f * y;
        }
        case FilterKind::kFormant:
            return ch.formant.run(x, k.formant);
        default:
            return x;
    }
}

float* VoiceFilter::combLine(int f, int c) {
    // Lines lie in the order filter 0 left, filter 0 right, filter 1 left, filter 1 right.
    return combLines_.empty() ? nullptr : combLines_.data() + (2 * f + c) * kCombSize;
}

// Calls fn with the kind as a compile-time constant (std::integral_constant); "off" and
// unknown kinds return `otherwise`.
template <class R, class Fn>
R byKind(FilterKind kind, R otherwise, Fn&& fn) {
    using K = FilterKind;
    // The constant carries the kind in its type, so fn can use it as a template argument. The
    // explicit return type makes all branches agree on R.
    auto call = [&](auto constant) -> R { return fn(constant); };
    switch (kind) {
        case K::kLowpass12:
            return call(std::integral_constant<K, K::kLowpass12>{});
        case K::kLowpass24:
            return call(std::integral_constant<K, K::kLowpass24>{});
        case K::kHighpass12:
            return call(std::integral_constant<K, K::kHighpass12>{});
        case K::kHighpass24:
            return call(std::integral_constant<K, K::kHighpass24>{});
        case K::kBandpass:
            return call(std::integral_constant<K, K::kBandpass>{});
        case K::kNotch:
            return call(std::integral_constant<K, K::kNotch>{});
        case K::kPeak:
            return call(std::integral_constant<K, K::kPeak>{});
        case K::kLadder:
            return call(std::integral_constant<K, K::kLadder>{});
        case K::kComb:
            return call(std::integral_constant<K, K::kComb>{});
        case K::kFormant:
            return call(std::integral_constant<K, K::kFormant>{});
        default:
            return otherwise;
    }
}

float VoiceFilter::run(int f, int c, const Coefs& k, float x) {
    if (k.kind == FilterKind::kOff) return x;
    // Drive comes before the filter, and an "off" filter has already returned, so it adds no
    // saturation.
    if (k.drive) x = std::tanh(x * k.driveGain) / k.driveNorm;
    Channel& ch = channels_[f][c];
    float* line = combLine(f, c);
    return byKind(k.kind, x,
                  [&](auto kind) { return step<decltype(kind)::value>(ch, k, x, line); });
}

float VoiceFilter::filter(int f, int c, FilterKind kind, float x, double cutoff, float resonance,
                          float drive, double rate) {
    // Computes coefficients afresh and bypasses the cache, but advances the same channel state
    // that process() uses.
    return run(f, c, coefsFor(kind, cutoff, resonance, drive, rate), x);
}

template <FilterKind K, class CoefsOf>
void VoiceFilter::spanOf(int f, CoefsOf&& coefsOf, float* left, float* right, int frames) {
    // Both channels' states in locals for the run, the two chains side by side.
    Channel l = channels_[f][0];
    Channel r = channels_[f][1];
    float* lineL = combLine(f, 0);
    float* lineR = combLine(f, 1);
    for (int n = 0; n < frames; ++n) {
        // The reference may point into the cache entry that the next call overwrites, so both
        // channels must finish frame n before frame n + 1 is requested.
        const Coefs& k = coefsOf(n);
        float xl = left[n], xr = right[n];
        if (k.drive) {
            xl = std::tanh(xl * k.driveGain) / k.driveNorm;
            xr = std::tanh(xr * k.driveGain) / k.driveNorm;
        }
        left[n] = step<K>(l, k, xl, lineL);
        right[n] = step<K>(r, k, xr, lineR);
    }
    // Writing the local copies back carries the states, including the comb write positions, into
    // the next run. The comb samples themselves already went straight into the shared lines.
    channels_[f][0] = l;
    channels_[f][1] = r;
}

void VoiceFilter::span(int f, const FilterBlock& block, const VoiceRun& run, const double* pitch,
                       const float* envelope2, bool inputsHold, float* left, float* right) {
    const FilterIndices& at = block.settings[f];
    // A setting that ramps across the block, or is NaN, fails this test and sends the run down the
    // per-frame path.
    const bool steady = inputsHold && run.steady(at.cutoff) && run.steady(at.keyTrack) &&
                        run.steady(at.env) && run.steady(at.resonance) && run.steady(at.drive);
    // The kind is chosen once per run, outside the sample loop. For "off" the lambda is not called
    // and the buffers stay as they are.
    byKind(block.kinds[f], 0, [&](auto kind) {
        constexpr FilterKind K = decltype(kind)::value;
        if (steady) {  // one set of coefficients for the run
            // Frame 0 can stand for the whole run here: with equal start and end values the
            // position in the block has no effect.
            const Coefs& k = coefsAt(f, block, run.at(0), pitch[0], envelope2[0]);
            spanOf<K>(
                f, [&](int) -> const Coefs& { return k; }, left, right, run.frames);
        } else {
            spanOf<K>(
                f,
                [&](int n) -> const Coefs& {
                    return coefsAt(f, block, run.at(n), pitch[n], envelope2[n]);
                },
                left, right, run.frames);
        }
        return 0;
    });
}

const VoiceFilter::Coefs& VoiceFilter::coefsAt(int f, const FilterBlock& block,
                                               const VoiceContext& ctx, double pitch,
                                               float envelope2) {
    const FilterKind kind = block.kinds[f];
    const FilterIndices& at = block.settings[f];
    const float cutoffSetting = ctx.value(at.cutoff), keyTrack = ctx.value(at.keyTrack),
                env = ctx.value(at.env), resonance = ctx.value(at.resonance),
                drive = ctx.value(at.drive);
    CoefCache& c = cache_[f];
    // Compares the raw inputs and not the final cutoff, since working out the cutoff already costs
    // the exp2 the cache is meant to save. A new input to the coefficients must be added to this
    // test and to the stores below.
    if (!(c.valid && c.kind == kind && c.cutoff == cutoffSetting && c.keyTrack == keyTrack &&
          c.env == env && c.resonance == resonance && c.drive == drive &&
          c.envelope2 == envelope2 && c.pitch == pitch && c.rate == block.rate)) {
        const double cutoff =
            filterCutoff(cutoffSetting, keyTrack, env, pitch, envelope2, block.rate);
        c.valid = true;
        c.kind = kind;
        c.cutoff = cutoffSetting;
        c.keyTrack = keyTrack;
        c.env = env;
        c.resonance = resonance;
        c.drive = drive;
        c.envelope2 = envelope2;
        c.pitch = pitch;
        c.rate = block.rate;
        // In place: what the kind does not use stays as it was and is not read.
        setCoefs(c.coefs, kind, cutoff, resonance, drive, block.rate);
    }
    return c.coefs;
}

void VoiceFilter::process(const FilterBlock& block, const VoiceContext& ctx, double pitch,
                          float envelope2, float& left, float& right) {
    if (block.count <= 0) return;
    // Its default kind is "off", so run() hands the sample back unchanged and filters that are off
    // need no special case below.
    static const Coefs kPassThrough;
    std::array<const Coefs*, Shared::kFilters> coefs;
    coefs.fill(&kPassThrough);
    for (int f = 0; f < block.count; ++f) {
        if (block.kinds[f] == FilterKind::kOff) continue;  // coefs[f] passes through
        coefs[f] = &coefsAt(f, block, ctx, pitch, envelope2);
    }
    if (block.parallel) {
        const float b = ctx.value(block.balance);
        // Both filters read the same unfiltered sample, as the assignment happens after both have
        // run. A balance of 0.25 mixes 75% of filter 0 with 25% of filter 1.
        left = (1.0f - b) * run(0, 0, *coefs[0], left) + b * run(1, 0, *coefs[1], left);
        right = (1.0f - b) * run(0, 1, *coefs[0], right) + b * run(1, 1, *coefs[1], right);
        return;
    }
    // In series, filter 1 takes what filter 0 has just written.
    for (int f = 0; f < block.count; ++f) {
        left = run(f, 0, *coefs[f], left);
        right = run(f, 1, *coefs[f], right);
    }
}

void VoiceFilter::processRun(const FilterBlock& block, const VoiceRun& run, const double* pitch,
                             const float* envelope2, float* left, float* right) {
    if (block.count <= 0) return;
    const int frames = run.frames;
    // Each filter's coefficients hold through the run when what they come from holds.
    bool inputsHold = true;
    // Comparing with frame 0 is enough to show that all frames are equal, and the loop stops at
    // the first difference.
    for (int n = 1; n < frames && inputsHold; ++n)
        inputsHold = pitch[n] == pitch[0] && envelope2[n] == envelope2[0];

    if (block.parallel) {
        // span works in place, so filter 1 needs its own copy of the dry input, taken before
        // filter 0 overwrites it. The run must not exceed kMaxFrames, the size of these arrays.
        std::array<float, VoiceRun::kMaxFrames> left2, right2;  // the first `frames` set
        std::copy_n(left, frames, left2.begin());
        std::copy_n(right, frames, right2.begin());
        span(0, block, run, pitch, envelope2, inputsHold, left, right);
        span(1, block, run, pitch, envelope2, inputsHold, left2.data(), right2.data());
        for (int n = 0; n < frames; ++n) {
            // The balance is read per frame, so it can ramp smoothly even while the filters'
            // coefficients hold.
            const float b = run.value(block.balance, n);
            const auto at = static_cast<size_t>(n);
            left[n] = (1.0f - b) * left[n] + b * left2[at];
            right[n] = (1.0f - b) * right[n] + b * right2[at];
        }
        return;
    }
    for (int f = 0; f < block.count; ++f)
        span(f, block, run, pitch, envelope2, inputsHold, left, right);
}

}  // namespace orvane::modules::synth
