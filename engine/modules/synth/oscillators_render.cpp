// The oscillator section at play: per block, per voice and block, at a trigger and per
// frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "engine/dsp/approach.h"
#include "engine/dsp/interpolation.h"
#include "engine/dsp/math.h"
#include "engine/modules/synth/oscillators.h"
#include "engine/modules/synth/waveforms.h"

namespace orvane::modules::synth {
namespace {

// Scales the unison pan law so that a copy in the centre gets a gain of 1 on both sides: cos(pi/4)
// x 1.41421356 = 1.
constexpr float kSqrt2 = 1.41421356f;

// Linear read of the 4096-point sine table at phase x (cycles, any sign).
inline float sineAt(const float* table, double x) {
    // Phase 0.25 gives f = 1024, and -0.25 wraps to 0.75 and gives 3072. The index is held at 4095
    // and the read takes i + 1 as well, so the table must have an entry at 4096.
    const double f = fractional(x) * 4096.0;
    const int i = std::min(static_cast<int>(f), 4095);
    const float d = static_cast<float>(f - i);
    return table[i] + (table[i + 1] - table[i]) * d;
}

// The channel must hold at least one frame, since an empty one would give clamp an upper bound of
// -1, below its lower bound.
inline float clampedSample(const std::vector<float>& channel, long index) {
    const long last = static_cast<long>(channel.size()) - 1;
    return channel[static_cast<size_t>(std::clamp(index, 0L, last))];
}

// Catmull-Rom read of `channel` around frame position `i` + `d`, indices clamped to the
// channel.
inline float readAt(const std::vector<float>& channel, long i, float d) {
    // At frame 0 the point before the start is frame 0 again, and past the end the last frame
    // repeats, so the four-point read needs no padding in the audio.
    return dsp::catmullRom(clampedSample(channel, i - 1), clampedSample(channel, i),
                           clampedSample(channel, i + 1), clampedSample(channel, i + 2), d);
}

// Unbent saw copies over a run, four frames at a time in SIMD lanes. The copies'
// phases step frame by frame exactly as the frame path steps them (`incrementOf`
// (copy, frame) gives the step); then each copy's corrected saw is worked out in
// lanes and mixed into the run's sums in copy order, as the frame path mixes it.
// Answers the sum of the copies' last frames. Phases must start within [0, 1): steps
// of 0 to 0.49 keep them there.
//
// A lone copy steps with a branch at its wrap, which leaves only the addition on the
// chain from frame to frame. Several copies step two at a time without a branch (a
// wrap lands at a different frame in each copy, past what a predictor learns), every
// pair's chain interleaved with the others' within the frame.
template <typename IncrementOf>
float sawCopies(double* phases, int copies, int frames, IncrementOf incrementOf,
                const float* leftGains, const float* rightGains, float* leftSums,
                float* rightSums) {
    using dsp::Float4;
    using Double2 = double __attribute__((vector_size(16)));
    using Float2 = float __attribute__((vector_size(8)));
    constexpr int kMax = VoiceRun::kMaxFrames;
    // Copies are taken two by two, and the fold below runs the stepping once, with the pair count
    // that equals (copies + 1) / 2: 5 copies give 3 pairs, 16 give 8.
    constexpr int kPairs = Oscillators::kCopies / 2;
    // Rounding the frame count up to a multiple of 4 then never passes the end of the arrays.
    static_assert(kMax % 4 == 0);
    alignas(16) float t[Oscillators::kCopies][kMax];
    alignas(16) float dt[Oscillators::kCopies][kMax];
    // 30 frames become 33 & ~3 = 32, and 32 stay 32. The caller's sum arrays are written up to
    // this count too, so they need room for it, though only the first `frames` sums mean anything.
    const int padded = (frames + 3) & ~3;
    for (int c = 0; c < copies; ++c) {
        for (int f = frames; f < padded; ++f) {  // lanes past the run: any phase will do
            t[c][f] = 0.5f;
            dt[c][f] = 0.25f;
        }
    }
    if (copies == 1) {
        // The phase adds up in double and is narrowed to float only for the waveform, so the
        // narrowing error does not build up over the run.
        double phase = phases[0];
        for (int f = 0; f < frames; ++f) {
            const double inc = incrementOf(0, f);
            t[0][f] = static_cast<float>(phase);
            dt[0][f] = static_cast<float>(inc);
            phase += inc;
            // One subtraction is enough because a step is at most 0.49: 0.9 + 0.49 = 1.39 wraps to
            // 0.39.
            if (phase >= 1.0) phase -= 1.0;
        }
        phases[0] = phase;
    } else {
        // The pairs' count as a constant, so that their phases stay in registers.
        auto stepping = [&](auto pairs) {
            const Double2 one = Double2{} + 1.0;
            // With 3 copies there are two pairs, and the second lane of the last pair starts at 0
            // and stays there. Its values land in row 3, which the mixing loop never reads.
            const bool odd = copies % 2 != 0;  // the last pair's second lane steps by 0
            Double2 phase[decltype(pairs)::value];
            for (int p = 0; p < pairs; ++p)
                phase[p] = Double2{phases[2 * p], odd && p == pairs - 1 ? 0.0 : phases[2 * p + 1]};
            for (int f = 0; f < frames; ++f) {
                for (int p = 0; p < pairs; ++p) {
                    const int c = 2 * p;
                    const bool real = !(odd && p == pairs - 1);
                    // The step of a copy that does not exist must not be asked for: incrementOf
                    // reads per-copy arrays in which only the first `copies` entries are set.
                    const Double2 inc = {incrementOf(c, f), real ? incrementOf(c + 1, f) : 0.0};
                    const Float2 tp = __builtin_convertvector(phase[p], Float2);
                    const Float2 dp = __builtin_convertvector(inc, Float2);
                    t[c][f] = tp[0];
                    t[c + 1][f] = tp[1];
                    dt[c][f] = dp[0];
                    dt[c + 1][f] = dp[1];
                    const Double2 next = phase[p] + inc;
                    // The comparison selects per lane, so one copy of the pair can wrap while the
                    // other goes on.
                    phase[p] = next >= one ? next - one : next;
                }
            }
            // Only real copies are written back; the idle lane of an odd count leaves the voice's
            // next phase as it was.
            for (int c = 0; c < copies; ++c) phases[c] = phase[c / 2][c % 2];
        };
        // Unison counts go up to 16 copies: 1 to 8 pairs.
        [&]<int... kCounts>(std::integer_sequence<int, kCounts...>) {
            (void)(((copies + 1) / 2 == kCounts + 1 &&
                    (stepping(std::integral_constant<int, kCounts + 1>{}), true)) ||
                   ...);
        }
        (std::make_integer_sequence<int, kPairs>{});
    }

    // Cleared up to the padded count because the loop below reads and writes whole groups of four.
    std::fill_n(leftSums, padded, 0.0f);
    std::fill_n(rightSums, padded, 0.0f);
    float mono = 0.0f;
    for (int c = 0; c < copies; ++c) {
        const Float4 gl = Float4{} + leftGains[c];
        const Float4 gr = Float4{} + rightGains[c];
        for (int f = 0; f < padded; f += 4) {
            Float4 tv, dv, l, r;
            // memcpy does the loads and stores because the callers' sum arrays are plain floats
            // with no promise of 16-byte alignment.
            std::memcpy(&tv, t[c] + f, sizeof tv);
            std::memcpy(&dv, dt[c] + f, sizeof dv);
            std::memcpy(&l, leftSums + f, sizeof l);
            std::memcpy(&r, rightSums + f, sizeof r);
            const Float4 out = blepSaw(tv, dv);
            l += gl * out;
            r += gr * out;
            std::memcpy(leftSums + f, &l, sizeof l);
            std::memcpy(rightSums + f, &r, sizeof r);
        }
        // The mono value needs just the last frame, so it is worked out again as a scalar, without
        // the stereo gains. This needs a run of at least one frame.
        mono += blepSaw(t[c][frames - 1], dt[c][frames - 1]);
    }
    // This is a sum, not a mean: the caller divides it by the number of copies.
    return mono;
}

}  // namespace

// Turns the plain values into clamped integers and table pointers that the render methods use
// without checks. It has to run before voiceBlock, start and rendering in a block, since these
// read count, kind, unison and the other decoded arrays. A value outside its range lands on the
// nearest end, so no index derived here can leave its table.
void Oscillators::block(const float* values, double rate) {
    (void)rate;
    // The setting counts from 0: its default of 1 means two oscillators.
    count = dsp::roundedIn(values[layout], 0, kCount - 1) + 1;
    const std::vector<std::shared_ptr<const Wavetable>>& builtIn = Wavetable::builtIn();
    for (int i = 0; i < kCount; ++i) {
        const OscillatorIndices& r = oscillators[static_cast<size_t>(i)];
        const auto o = static_cast<size_t>(i);
        kind[o] = dsp::roundedIn(values[r.type], kAnalog, kSample);
        wave[o] = dsp::roundedIn(values[r.wave], 0, 3);
        warp[o] = dsp::roundedIn(values[r.warp], 0, 4);
        // Choice 3 is the untransposed octave, so choices 0 to 6 become -3 to +3.
        octave[o] = dsp::roundedIn(values[r.octave], 0, 6) - 3;
        // A choice is a place in the list and not a voice count: choice 8 means 12 copies and
        // choice 9 means 16.
        unison[o] = kUnisonCounts[static_cast<size_t>(dsp::roundedIn(values[r.unison], 0, 9))];
        phaseMode[o] = dsp::roundedIn(values[r.phase], 0, 2);
        // The index is tested first because oscillator 1 has none, and values[-1] would be out of
        // bounds. A sample oscillator never syncs, as its phases are play positions in frames.
        sync[o] = r.sync >= 0 && kind[o] != kSample && dsp::roundedIn(values[r.sync], 0, 1) == 1;
        oneShot[o] = dsp::roundedIn(values[r.playMode], 0, 1) == 1;
        sampleStart[o] = std::clamp(values[r.start], 0.0f, 0.99f);
        const int ratio = dsp::roundedIn(values[r.fmRatio], 0, 16);
        fmRatio[o] = ratio <= 0 ? 0.5 : static_cast<double>(ratio);
        const int t = dsp::roundedIn(values[r.table], 0, 11);
        // Choices 0 to 7 are the built-in tables and 8 to 11 the user slots 0 to 3, so this
        // depends on the order of the names in addParams.
        const Wavetable* chosen = t < 8 ? builtIn[static_cast<size_t>(t)].get()
                                        : userTables[static_cast<size_t>(t - 8)].get();
        // These are plain pointers. The shared pointers in the built-in list and in userTables
        // keep the tables alive, so a user table must not be replaced between this call and the
        // end of the block's rendering.
        table[o] = chosen ? chosen : builtIn[0].get();
    }
    subNoise.decode(values);
    // fmCopy reads through this pointer without a test, and it is null until the first block has
    // been decoded.
    sine_ = sineTable().data();
}

// Works from the modulated values at the block's end and holds the results for the whole block.
// Only oscillators in use are refreshed; one that comes into use later is rebuilt then if its
// recorded inputs no longer match.
void Oscillators::voiceBlock(Voice& voice, const float* to, double rate) const {
    voice.needsFirst = false;
    for (int i = 0; i < count; ++i) {
        const OscillatorIndices& r = oscillators[static_cast<size_t>(i)];
        const auto o = static_cast<size_t>(i);
        const int n = unison[o];
        const float detune = to[r.detune];
        const float width = to[r.width];
        const float fmDecay = to[r.fmDecay];
        // The recorded rate starts at 0, so the first block at a real rate builds both the unison
        // tables and the decay coefficient.
        Voice::Derived& d = voice.derived[o];
        // The tables stay while what they come from holds.
        if (!(d.rate == rate && d.copies == n && d.detune == detune && d.width == width)) {
            d.copies = n;
            d.detune = detune;
            d.width = width;
            for (int j = 0; j < n; ++j) {
                const auto c = static_cast<size_t>(j);
                // A single copy is set apart because the spread below divides by n - 1, which
                // would be 0.
                if (n == 1) {
                    voice.unisonRatios[o][c] = 1.0f;
                    voice.leftGains[o][c] = 1.0f;
                    voice.rightGains[o][c] = 1.0f;
                    continue;
                }
                // Spread -1 .. 1: "detune" 1 spans +-1 semitone, "width" 1 spans the pan law.
                const float e = 2.0f * static_cast<float>(j) / static_cast<float>(n - 1) - 1.0f;
                // At the default detune of 0.2, two copies have e = -1 and +1, which is 20 cents
                // down and up, or ratios of about 0.9885 and 1.0116.
                voice.unisonRatios[o][c] = std::exp2(detune * e * 100.0f / 1200.0f);
                // At full width the outer copies get theta 0 and pi/2, hard left and hard right.
                // At width 0 every copy gets pi/4 and sits in the centre. The squares of the two
                // gains add up to 2 at any angle, so a copy keeps its power wherever it is placed.
                const double theta = (e * width + 1.0) * dsp::kPi / 4.0;
                voice.leftGains[o][c] = kSqrt2 * static_cast<float>(std::cos(theta));
                voice.rightGains[o][c] = kSqrt2 * static_cast<float>(std::sin(theta));
            }
        }
        if (!(d.rate == rate && d.fmDecay == fmDecay)) {
            d.fmDecay = fmDecay;
            // A decay modulated down to 0 or below counts as 0.001 s, so the time passed on stays
            // positive.
            voice.fmDecayCoef[o] = dsp::approachCoef(std::max(fmDecay, 0.001f) / 4.6, rate);
        }
        // Stored after both tests, since each compares against the old rate; storing it earlier
        // would keep the decay coefficient of the former rate.
        d.rate = rate;
        // Cleared for every oscillator in use before the route loop starts, because that loop can
        // set the flag of any of them.
        voice.modulator[o] = false;
        // Keeps oscillator 1 running even at level 0, because the others read its output for the
        // ring and its wrap flag for the sync.
        if (i > 0 && (sync[o] || to[r.ring] > 0.0f)) voice.needsFirst = true;
    }

    voice.routeCount = 0;
    // Targets go from the last oscillator down because sample() visits them in that order and
    // consumes the list with one cursor. With routes 1to2 and 3to1 among three oscillators, 1to2
    // is stored first. Six oscillators make at most 30 routes, which fits the 36 places.
    for (int t = count - 1; t >= 0; --t) {
        // A sample oscillator takes no FM input but can still be a source. A route to it would
        // also never be used.
        if (kind[static_cast<size_t>(t)] == kSample) continue;
        for (int s = 0; s < count; ++s) {
            if (s == t) continue;
            const float amount = to[fm[static_cast<size_t>(s)][static_cast<size_t>(t)]];
            // Routes at 0 are left out, so a voice without FM has a routeCount of 0 and can take
            // the faster path in render.
            if (!(amount > 0.0f)) continue;
            const auto k = static_cast<size_t>(voice.routeCount++);
            voice.routeSources[k] = static_cast<uint8_t>(s);
            voice.routeTargets[k] = static_cast<uint8_t>(t);
            voice.routeAmounts[k] = amount;
            voice.modulator[static_cast<size_t>(s)] = true;
        }
    }
}

// Sets up all six oscillators and not just those in use, so one that is switched in while the note
// sounds has a defined state. The kinds and phase modes must be decoded already.
void Oscillators::start(Voice& voice, int note, float velocity, bool wasActive, Noise& noise) {
    // The zones' velocity bounds are compared on a scale from 1 to 127, so a note-on of velocity 0
    // counts as 1.
    const int vel = dsp::roundedIn(velocity * 127.0f, 1, 127);
    for (int i = 0; i < kCount; ++i) {
        const auto o = static_cast<size_t>(i);
        voice.fmEnvelope[o] = 1.0f;
        voice.finished[o] = false;
        voice.zone[o] = nullptr;
        if (kind[o] == kSample) {
            // Round-robin among the first 16 zones that answer the key and velocity.
            constexpr int kMaxCandidates = 16;
            std::array<const Zone*, kMaxCandidates> candidates{};
            int found = 0;
            for (const Zone& z : zones[o]) {
                // Both bounds are inclusive: a zone with equal lo and hi answers exactly one key.
                if (note < z.lo || note > z.hi || vel < z.loVel || vel > z.hiVel) continue;
                candidates[static_cast<size_t>(found++)] = &z;
                // Stops before the fixed array overflows; matching zones after the sixteenth are
                // not considered for this note.
                if (found == kMaxCandidates) break;
            }
            double position = 0.0;
            if (found > 0) {
                // The counter belongs to the oscillator and is shared by all voices, and it moves
                // only when a zone was found. At 5 with three matches it picks candidate 2, and
                // the next such note picks candidate 0.
                const Zone* z = candidates[roundRobin[o] % static_cast<uint32_t>(found)];
                ++roundRobin[o];
                voice.zone[o] = z;
                // The start is a fraction of the zone's length: 0.25 of 48000 frames begins at
                // frame 12000.
                position = static_cast<double>(sampleStart[o]) *
                           static_cast<double>(z->audio->left.size());
            }
            // All 16 copies are placed, so raising the unison during the note adds copies at a
            // defined position. Without a zone they rest at 0.
            voice.phases[o].fill(position);
            continue;
        }
        for (int j = 0; j < kCopies; ++j) {
            const auto c = static_cast<size_t>(j);
            voice.modulatorPhases[o][c] = 0.0;
            voice.feedback[o][c] = {0.0f, 0.0f};
            double& phase = voice.phases[o][c];
            // FM carriers start at 0 in every phase mode. Otherwise "random" draws a phase, "free"
            // draws one only for a voice that was not sounding, and a "free" voice that was keeps
            // its phase. Each drawing oscillator takes 16 numbers whatever its unison, so the
            // unison setting does not shift the generator's sequence.
            if (kind[o] == kFm || phaseMode[o] == 1)
                phase = 0.0;
            else if (phaseMode[o] == 2 || !wasActive)
                phase = static_cast<double>(noise.unitDraw());
        }
    }
}

// Adds the copies of one zone and moves their positions on by one frame. With no zone, or once
// finished, it leaves the sums alone and the oscillator is silent.
void Oscillators::sampleZone(Voice& voice, int i, int copies, double pitch, double rate,
                             float& leftSum, float& rightSum, float& monoSum) const {
    const auto o = static_cast<size_t>(i);
    const Zone* z = voice.zone[o];
    if (!z || voice.finished[o]) return;
    const dsp::AudioData& audio = *z->audio;
    const std::vector<float>& left = audio.left;
    // A mono file plays its one channel on both sides.
    const std::vector<float>& right = audio.right.empty() ? audio.left : audio.right;
    const double frames = static_cast<double>(left.size());
    // Pitch 72 on a zone with root 60 and no tuning doubles the speed; a 44100 Hz file at a 48000
    // Hz rate then steps 2 x 0.91875 = 1.8375 frames.
    const double step = std::exp2((pitch - static_cast<double>(z->root) + z->tune) / 12.0) *
                        audio.sampleRate / rate;
    // A one-shot zone plays through once even when its file loops, so its note ends.
    const double loopLength = z->loopEnd - z->loopStart;
    // An empty or reversed loop counts as no loop, since fmod by a length of 0 would give NaN.
    const bool loops = z->loop && !oneShot[o] && loopLength > 0.0;
    bool played = false;
    for (int j = 0; j < copies; ++j) {
        const auto c = static_cast<size_t>(j);
        double& position = voice.phases[o][c];
        // A zone without a loop ends at its last frame: 1000 frames play up to, but not including,
        // position 999. A copy past that point stays silent while the others go on.
        if (!(position < frames - 1.0 || loops)) continue;
        const long at = static_cast<long>(position);
        const float d = static_cast<float>(position - static_cast<double>(at));
        const float l = readAt(left, at, d);
        const float r = readAt(right, at, d);
        // The position moves after the read, so the first frame sounds exactly at the start
        // position.
        position += step * static_cast<double>(voice.unisonRatios[o][c]);
        // Back into the loop by whole loop lengths, however far one step went.
        // (A step that overflowed to infinity restarts the loop instead of reading at NaN.)
        if (loops && position >= z->loopEnd) {
            // With a loop from 1000 to 1100, position 1250 lies 250 past the start, 250 mod 100 is
            // 50, and play goes on at 1050.
            position = z->loopStart + std::fmod(position - z->loopStart, loopLength);
            if (!(position < z->loopEnd)) position = z->loopStart;
        }
        leftSum += voice.leftGains[o][c] * l;
        rightSum += voice.rightGains[o][c] * r;
        monoSum += (l + r) * 0.5f;
        played = true;
    }
    // Set once no copy had anything left, so the slowest copy decides the end. It holds until the
    // next trigger, and oneShotPlaying and silent rely on it.
    voice.finished[o] = !played;
    // The gain scales the whole sums, so the caller has to pass them in as 0.
    leftSum *= z->gain;
    rightSum *= z->gain;
    monoSum *= z->gain;
}

void Oscillators::sample(Voice& voice, const VoiceContext& ctx, double rate, Noise& noise,
                         float& left, float& right) const {
    int cursor = 0;
    // Oscillator 1 comes last, so sync and ring in the others use its wrap flag and output from
    // the frame before.
    for (int i = count - 1; i >= 0; --i) {
        // Routes into this oscillator: sources above it made this frame's output already,
        // sources below it give their output of the previous frame.
        float fmInput = 0.0f;
        // Works only because the routes are sorted in this loop's order; a route out of place
        // would stop the cursor and mute all those after it.
        while (cursor < voice.routeCount && voice.routeTargets[static_cast<size_t>(cursor)] == i) {
            const auto k = static_cast<size_t>(cursor++);
            fmInput += voice.routeAmounts[k] * voice.outputs[voice.routeSources[k]];
        }
        // The result is a phase offset in cycles: amount 0.5 from a source at 0.8 gives 0.4 x 1.5
        // = 0.6.
        fmInput *= 1.5f;
        sampleOne(voice, i, ctx, fmInput, rate, left, right);
    }
    // The sub follows oscillator 1's octave but not its semi or fine setting.
    subNoise.sample(voice.subNoise, ctx, ctx.pitch + 12.0 * octave[0], rate, noise, left, right);
}

double Oscillators::frequencyAt(Voice& voice, size_t o, double pitch) {
    // The test for 0 is needed because lastPitch also starts at 0, so a first frame at pitch 0
    // would otherwise pass for converted. Pitch 69 gives 440 Hz and 81 gives 880 Hz.
    if (pitch != voice.lastPitch[o] || voice.lastFrequency[o] == 0.0) {
        voice.lastPitch[o] = pitch;
        voice.lastFrequency[o] = 440.0 * std::exp2((pitch - 69.0) / 12.0);
    }
    return voice.lastFrequency[o];
}

// Makes one frame of one oscillator: pitch, then the copies by kind, then ring, and last level and
// pan. renderOne repeats this arithmetic over a run, so a change to a formula here has to be made
// there too.
void Oscillators::sampleOne(Voice& voice, int i, const VoiceContext& ctx, float fmInput,
                            double rate, float& left, float& right) const {
    const auto o = static_cast<size_t>(i);
    const OscillatorIndices& r = oscillators[o];
    const float level = ctx.value(r.level);
    // A silent oscillator that nothing listens to is skipped altogether, so its phases stand still
    // until its level rises.
    if (level <= 0.0f && !voice.modulator[o] && !(i == 0 && voice.needsFirst)) {
        voice.outputs[o] = 0.0f;
        return;
    }

    const double pitch = ctx.pitch + 12.0 * octave[o] + static_cast<double>(ctx.value(r.semi)) +
                         static_cast<double>(ctx.value(r.fine)) / 100.0;
    const double frequency = frequencyAt(voice, o, pitch);
    // The cap below half a cycle per frame is what lets a phase wrap with one subtraction.
    const double increment = std::min(frequency / rate, 0.49);
    const int n = unison[o];
    float leftSum = 0.0f, rightSum = 0.0f, monoSum = 0.0f;
    auto& phases = voice.phases[o];
    const auto& ratios = voice.unisonRatios[o];
    const auto& leftGains = voice.leftGains[o];
    const auto& rightGains = voice.rightGains[o];

    if (kind[o] == kSample) {
        sampleZone(voice, i, n, pitch, rate, leftSum, rightSum, monoSum);
        // A sample oscillator has no cycle, so as oscillator 1 it never restarts the synced ones.
        if (i == 0) voice.firstWrapped = false;
    } else {
        // Restarts carriers and modulators together, so every cycle of oscillator 1 begins with
        // the same FM waveform position.
        if (sync[o] && voice.firstWrapped) {
            std::fill_n(phases.begin(), n, 0.0);
            std::fill_n(voice.modulatorPhases[o].begin(), n, 0.0);
        }
        auto mix = [&](int j, float out) {
            const auto c = static_cast<size_t>(j);
            leftSum += leftGains[c] * out;
            rightSum += rightGains[c] * out;
            monoSum += out;
        };
        auto advance = [&](int j, double inc) {
            double& phase = phases[static_cast<size_t>(j)];
            phase += inc;
            if (phase >= 1.0) phase -= 1.0;
        };
        if (kind[o] == kFm) {
            const FmFrame fm = fmFrame(voice, o, ctx);
            for (int j = 0; j < n; ++j) {
                const auto c = static_cast<size_t>(j);
                // Capped a second time because a copy tuned upwards could pass 0.49 again.
                const double inc = std::min(increment * ratios[c], 0.49);
                // The output comes before the advance, since fmCopy reads the carrier phase of the
                // present frame.
                const float out = fmCopy(voice, o, c, fm, fmInput, inc);
                advance(j, inc);
                mix(j, out);
            }
        } else if (kind[o] == kAnalog) {
            const float shape = ctx.value(r.shape);
            for (int j = 0; j < n; ++j) {
                const auto c = static_cast<size_t>(j);
                const double inc = std::min(increment * ratios[c], 0.49);
                // FM shifts only the phase that is read; the stored one moves on steadily, so the
                // modulation causes no lasting drift in pitch.
                const double x = fractional(phases[c] + static_cast<double>(fmInput));
                const float out = analogWave(wave[o], x, inc, shape);
                advance(j, inc);
                mix(j, out);
            }
        } else {
            const float amount = ctx.value(r.warpAmount);
            const float position = ctx.value(r.position);
            const Wavetable& t = *table[o];
            for (int j = 0; j < n; ++j) {
                const auto c = static_cast<size_t>(j);
                const double inc = std::min(increment * ratios[c], 0.49);
                const double x = warpPhase(
                    warp[o], fractional(phases[c] + static_cast<double>(fmInput)), amount);
                const float out = t.sample(x, position, frequency * ratios[c], rate);
                advance(j, inc);
                mix(j, out);
            }
        }
        // Read after the advance: a phase smaller than its step has just wrapped. With one copy
        // and a step of 0.1, 0.95 becomes 0.05 and counts as a wrap, while 0.3 becomes 0.4 and
        // does not.
        if (i == 0) voice.firstWrapped = increment > phases[0];
    }

    float mono = monoSum / static_cast<float>(n);
    if (i > 0 && r.ring >= 0) {
        const float ring = ctx.value(r.ring);
        // Fades between the plain signal at ring 0, where g is 1, and the full product at ring 1.
        // With ring 0.5 and oscillator 1 at 0.5, g = 0.35 + 0.5 = 0.85.
        const float g = ring * voice.outputs[0] * 1.4f + (1.0f - ring);
        mono *= g;
        leftSum *= g;
        rightSum *= g;
    }
    // Stored before level and pan, so an oscillator turned down to 0 still modulates others at
    // full strength.
    voice.outputs[o] = mono;
    const float pan = ctx.value(r.pan);
    // Dividing by the root of the copies holds the loudness roughly even as unison grows: 4 copies
    // are halved and 16 quartered.
    const float k = level / std::sqrt(static_cast<float>(n));
    // Pan only turns down the far side: at 0.5 the left gain is 0.5 and the right stays at 1, and
    // in the centre both are 1.
    left += std::min(1.0f - pan, 1.0f) * leftSum * k;
    right += std::min(1.0f + pan, 1.0f) * rightSum * k;
}

// Must be called once per frame and not per copy, because it moves the voice's envelope.
Oscillators::FmFrame Oscillators::fmFrame(Voice& voice, size_t o, const VoiceContext& ctx) const {
    const OscillatorIndices& r = oscillators[o];
    FmFrame f;
    // Takes the envelope before it moves, so the first frame after a trigger has the full depth.
    f.depth = ctx.value(r.fmAmount) * voice.fmEnvelope[o] * 1.5f;
    voice.fmEnvelope[o] += (ctx.value(r.fmSustain) - voice.fmEnvelope[o]) * voice.fmDecayCoef[o];
    f.feedback = 0.75f * ctx.value(r.fmFeedback);
    // The fine setting stretches the ratio by up to double: ratio 2 with fine 0.5 gives 3.
    f.modRatio = static_cast<double>(ctx.value(r.fmFine) + 1.0f) * fmRatio[o];
    return f;
}

float Oscillators::fmCopy(Voice& voice, size_t o, size_t c, const FmFrame& fm, float fmInput,
                          double inc) const {
    auto& history = voice.feedback[o][c];
    double& modPhase = voice.modulatorPhases[o][c];
    // The modulator feeds back on its last two outputs added together, which damps the
    // frame-to-frame flipping that a single one can cause at high feedback.
    const float m =
        sineAt(sine_, modPhase + static_cast<double>((history[0] + history[1]) * fm.feedback));
    // The older value is moved before the newer one is overwritten; the other way round both would
    // be the same.
    history[1] = history[0];
    history[0] = m;
    const float out =
        sineAt(sine_, voice.phases[o][c] + static_cast<double>(fmInput + m * fm.depth));
    // Only the modulator advances here; the caller moves the carrier.
    modPhase = fractional(modPhase + std::min(fm.modRatio * inc, 0.49));
    return out;
}

// Decides whether oscillators may be rendered one after another over the run. It depends on
// routeCount and needsFirst, so voiceBlock has to run first.
bool Oscillators::independent(const Voice& voice, const VoiceRun& run) const {
    if (voice.routeCount > 0 || voice.needsFirst) return false;
    // A ring amount that is 0 throughout multiplies by exactly 1.
    for (int i = 1; i < count; ++i) {
        // Both ends are tested because needsFirst looks only at the end of the block, and a ring
        // amount fading down to 0 still acts in the frames before.
        const int ring = oscillators[static_cast<size_t>(i)].ring;
        if (ring >= 0 && (run.from[ring] != 0.0f || run.to[ring] != 0.0f)) return false;
    }
    return true;
}

void Oscillators::render(Voice& voice, const VoiceRun& run, double rate, Noise& noise, float* left,
                         float* right) const {
    const int frames = run.frames;
    if (!independent(voice, run)) {
        for (int n = 0; n < frames; ++n) sample(voice, run.at(n), rate, noise, left[n], right[n]);
        return;
    }
    // Goes from the last oscillator down and leaves the sub for later, so each output frame adds
    // its parts in the same order as sample() does and rounds alike.
    for (int i = count - 1; i >= 0; --i) renderOne(voice, i, run, rate, left, right);

    const SubNoise::Indices& s = subNoise.indices;
    if (run.steady(s.subLevel) && run.steady(s.noiseLevel) && !(run.to[s.subLevel] > 0.0f) &&
        !(run.to[s.noiseLevel] > 0.0f))
        return;  // neither adds anything in any frame
    for (int n = 0; n < frames; ++n) {
        const VoiceContext ctx = run.at(n);
        subNoise.sample(voice.subNoise, ctx, ctx.pitch + 12.0 * octave[0], rate, noise, left[n],
                        right[n]);
    }
}

// Oscillator i over the run when no other oscillator feeds it. The kinds that keep a
// phase run in loops of their own while every frame sounds; the rest go frame by frame.
void Oscillators::renderOne(Voice& voice, int i, const VoiceRun& run, double rate, float* left,
                            float* right) const {
    const auto o = static_cast<size_t>(i);
    const OscillatorIndices& r = oscillators[o];
    const int frames = run.frames;
    const int n = unison[o];
    // The loops below advance the phases in every frame, whereas sampleOne leaves them still in
    // frames at level 0. One such frame is therefore enough to send the run to the frame path.
    bool loops = kind[o] != kSample;
    if (loops && run.steady(r.level))
        loops = run.value(r.level, 0) > 0.0f;
    else
        for (int f = 0; f < frames && loops; ++f) loops = run.value(r.level, f) > 0.0f;
    if (!loops) {
        // No route reaches the oscillator here, so the FM input is 0.
        for (int f = 0; f < frames; ++f)
            sampleOne(voice, i, run.at(f), 0.0f, rate, left[f], right[f]);
        return;
    }

    // Per-frame frequencies and increments, converted once when the pitch holds (then
    // only the first entries are set, and read).
    std::array<double, VoiceRun::kMaxFrames> frequencies;  // the first `frames` are set
    std::array<double, VoiceRun::kMaxFrames> increments;
    auto pitchAt = [&](int f) {
        return run.pitch[static_cast<size_t>(f)] + 12.0 * octave[o] +
               static_cast<double>(run.value(r.semi, f)) +
               static_cast<double>(run.value(r.fine, f)) / 100.0;
    };
    // All three parts of the pitch have to hold; a gliding fine setting alone makes the increments
    // differ by frame.
    const bool pitchHolds = run.pitchSteady && run.steady(r.semi) && run.steady(r.fine);
    if (pitchHolds) {
        // The rest of both arrays stays unset, so every later read has to go by pitchHolds.
        frequencies[0] = frequencyAt(voice, o, pitchAt(0));
        increments[0] = std::min(frequencies[0] / rate, 0.49);
    } else {
        for (int f = 0; f < frames; ++f) {
            const auto at = static_cast<size_t>(f);
            frequencies[at] = frequencyAt(voice, o, pitchAt(f));
            increments[at] = std::min(frequencies[at] / rate, 0.49);
        }
    }

    auto& phases = voice.phases[o];
    const auto& ratios = voice.unisonRatios[o];
    const auto& leftGains = voice.leftGains[o];
    const auto& rightGains = voice.rightGains[o];
    const float root = std::sqrt(static_cast<float>(n));
    const bool levelSteady = run.steady(r.level), panSteady = run.steady(r.pan);
    const float steadyLevel = run.value(r.level, 0), steadyPan = run.value(r.pan, 0);

    // `frame(f)` prepares frame f; `copy(c, inc, f)` makes copy c's output before its
    // phase advances by inc.
    // Each copy's increment and wavetable level, worked out once when the pitch holds.
    std::array<double, kCopies> copyIncrements;  // the first n set
    // Set for wavetable oscillators at a steady pitch only, and read in just that case.
    std::array<int, kCopies> copyLevels;
    if (pitchHolds) {
        for (int j = 0; j < n; ++j) {
            const auto c = static_cast<size_t>(j);
            copyIncrements[c] = std::min(increments[0] * ratios[c], 0.49);
            if (kind[o] == kWavetable)
                copyLevels[c] = Wavetable::levelFor(frequencies[0] * ratios[c], rate);
        }
    }

    // The copies' sums per frame first, then their mix into the output.
    std::array<float, VoiceRun::kMaxFrames> leftSums, rightSums;  // the first `frames` set
    // The shared loop of the kinds: for every frame it calls `frame` once, then `copy` for each
    // copy. It keeps the sums without level or pan, which are applied at the end.
    auto each = [&](auto&& frame, auto&& copy) {
        // `copies` is n, as a constant when there is one copy; `holds`: the pitch holds
        // and each copy's increment is the one worked out for the run.
        auto loop = [&](auto copies, auto holds) {
            // Declared outside the loop so that the last frame's sum is still there for
            // voice.outputs.
            float monoSum = 0.0f;
            for (int f = 0; f < frames; ++f) {
                const auto at = static_cast<size_t>(f);
                frame(f);
                // At a steady pitch only the first increment exists, so the array is not touched
                // and the copies use copyIncrements.
                const double increment = holds ? 0.0 : increments[at];
                float leftSum = 0.0f, rightSum = 0.0f;
                monoSum = 0.0f;
                for (int j = 0; j < copies; ++j) {
                    const auto c = static_cast<size_t>(j);
                    const double inc =
                        holds ? copyIncrements[c] : std::min(increment * ratios[c], 0.49);
                    // The copy is made before its phase moves, as in sampleOne; swapping the two
                    // would shift the sound by one frame against the frame path.
                    const float out = copy(c, inc, f);
                    double& phase = phases[c];
                    phase += inc;
                    if (phase >= 1.0) phase -= 1.0;
                    leftSum += leftGains[c] * out;
                    rightSum += rightGains[c] * out;
                    monoSum += out;
                }
                leftSums[at] = leftSum;
                rightSums[at] = rightSum;
            }
            // Leaves the last frame's mean, which a later frame reads if a route or a ring opens
            // then.
            voice.outputs[o] = monoSum / static_cast<float>(copies);
        };
        auto holding = [&](auto copies) {
            if (pitchHolds)
                loop(copies, std::true_type{});
            else
                loop(copies, std::false_type{});
        };
        if (n == 1)
            holding(std::integral_constant<int, 1>{});
        else
            holding(n);
    };
    auto steadyFrame = [](int) {};

    if (kind[o] == kFm) {
        FmFrame fm;
        // The frame callback moves the FM envelope once, and the copies then share the result
        // through the captured `fm`.
        each([&](int f) { fm = fmFrame(voice, o, run.at(f)); },
             [&](size_t c, double inc, int) { return fmCopy(voice, o, c, fm, 0.0f, inc); });
    } else if (kind[o] == kAnalog && wave[o] == 2 && run.steady(r.shape) &&
               !(run.value(r.shape, 0) > 0.0f) &&
               std::all_of(phases.begin(), phases.begin() + n,
                           [](double x) { return x >= 0.0 && x < 1.0; })) {
        // The phases were checked because a voice may still hold play positions such as 12000.5
        // from a time as a sample oscillator. Those take the general path below, which reads them
        // through fractional().
        float mono;
        if (pitchHolds)
            mono = sawCopies(
                phases.data(), n, frames,
                [&](int c, int) { return copyIncrements[static_cast<size_t>(c)]; },
                leftGains.data(), rightGains.data(), leftSums.data(), rightSums.data());
        else
            mono = sawCopies(
                phases.data(), n, frames,
                [&](int c, int f) {
                    // The same capped step as in the frame path, which also meets the limit of
                    // 0.49 that sawCopies relies on.
                    return std::min(
                        increments[static_cast<size_t>(f)] * ratios[static_cast<size_t>(c)], 0.49);
                },
                leftGains.data(), rightGains.data(), leftSums.data(), rightSums.data());
        voice.outputs[o] = mono / static_cast<float>(n);
    } else if (kind[o] == kAnalog) {
        float shape = run.value(r.shape, 0);
        auto analog = [&](auto w) {
            // The shape is captured by reference, so the value the frame callback sets is the one
            // the copies of that frame use.
            auto copy = [&](size_t c, double inc, int) {
                return analogWave(decltype(w)::value, fractional(phases[c]), inc, shape);
            };
            if (run.steady(r.shape))
                each(steadyFrame, copy);
            else
                each([&](int f) { shape = run.value(r.shape, f); }, copy);
        };
        // Turns the wave number into a compile-time constant, so the choice is made once per run
        // and not for each copy and frame.
        switch (wave[o]) {
            case 0:
                analog(std::integral_constant<int, 0>{});
                break;
            case 1:
                analog(std::integral_constant<int, 1>{});
                break;
            case 2:
                analog(std::integral_constant<int, 2>{});
                break;
            default:
                analog(std::integral_constant<int, 3>{});
                break;
        }
    } else {
        float amount = 0.0f, position = 0.0f;
        const Wavetable& t = *table[o];
        each(
            [&](int f) {
                // Both are read once per frame and shared by all copies.
                amount = run.value(r.warpAmount, f);
                position = run.value(r.position, f);
            },
            [&](size_t c, double inc, int f) {
                (void)inc;
                const double x = warpPhase(warp[o], fractional(phases[c]), amount);
                if (pitchHolds) return t.sampleAt(x, position, copyLevels[c]);
                // While the pitch moves, the table level has to be found anew from each copy's own
                // frequency.
                return t.sample(x, position, frequencies[static_cast<size_t>(f)] * ratios[c], rate);
            });
    }

    if (levelSteady && panSteady) {
        // Needs both settings to hold for the run; if either one moves, the second loop reads them
        // frame by frame.
        const float k = steadyLevel / root;
        const float toLeft = std::min(1.0f - steadyPan, 1.0f);
        const float toRight = std::min(1.0f + steadyPan, 1.0f);
        for (int f = 0; f < frames; ++f) {
            const auto at = static_cast<size_t>(f);
            // Multiplies in the same order as sampleOne, so both paths round to the same value.
            left[at] += toLeft * leftSums[at] * k;
            right[at] += toRight * rightSums[at] * k;
        }
    } else {
        for (int f = 0; f < frames; ++f) {
            const auto at = static_cast<size_t>(f);
            const float k = run.value(r.level, f) / root;
            const float pan = run.value(r.pan, f);
            left[at] += std::min(1.0f - pan, 1.0f) * leftSums[at] * k;
            right[at] += std::min(1.0f + pan, 1.0f) * rightSums[at] * k;
        }
    }
    // Leaves the wrap flag as the frame path would after the last frame, in case the next run is
    // tied to oscillator 1. At a steady pitch the increment is in entry 0, the only one set.
    if (i == 0)
        voice.firstWrapped =
            increments[pitchHolds ? 0 : static_cast<size_t>(frames - 1)] > phases[0];
}

bool Oscillators::oneShotPlaying(const Voice& voice) const {
    for (int i = 0; i < count; ++i) {
        const auto o = static_cast<size_t>(i);
        // An oscillator without a matching zone must not count, or the voice would wait for a
        // sample that never plays.
        if (kind[o] == kSample && oneShot[o] && voice.zone[o] && !voice.finished[o]) return true;
    }
    return false;
}

bool Oscillators::silent(const Voice& voice) const {
    if (subNoise.subOrNoise) return false;
    for (int i = 0; i < count; ++i) {
        const auto o = static_cast<size_t>(i);
        // The other kinds have no end of their own, so a single one in use makes the answer false,
        // even at level 0.
        if (kind[o] != kSample || (voice.zone[o] && !voice.finished[o])) return false;
    }
    return true;
}

}  // namespace orvane::modules::synth
