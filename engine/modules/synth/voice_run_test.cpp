// A voice rendered run by run (Oscillators::render, VoiceFilter::processRun) gives
// bit for bit what the frame-by-frame calls (Oscillators::sample, VoiceFilter::process)
// give, with its state left the same: every oscillator kind and analog wave, unison 1, 7
// and 16, FM with and without routes, sync and ring, sample zones, sub and noise, every
// filter kind alone, in series and in parallel, steady and with settings, pitch and
// envelope 2 moving within the block, and runs that split a block.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/modules/synth/oscillators.h"
#include "engine/modules/synth/voice_context.h"
#include "engine/modules/synth/voice_filter.h"
#include "engine/testing/synth_runner.h"

namespace orvane::modules::synth {
namespace {

using orvane::testing::makeZone;
using orvane::testing::Synth;
using orvane::testing::synthValues;

// Only ratios to the rate matter here: a comb at 400 Hz, for example, delays by 48000 / 400 = 120
// frames.
constexpr double kRate = 48000.0;
// A whole block is also the longest run, so VoiceRun::kMaxFrames must be at least this: runFor
// writes one frac and one pitch for each frame of a run.
constexpr int kBlock = 32;
// 12 blocks of 32 are 384 frames for each case, enough for a 120-frame comb echo to come round
// three times.
constexpr int kBlocks = 12;
using Settings = std::map<std::string, float>;

// The block's frames as runs: odd blocks in one run, even ones split at frame 5 and 19.
std::vector<std::pair<int, int>> runsOf(int block) {
    // Each pair is the first frame and one past the last, counted from the start of the block. The
    // pairs must join without a gap, since both renderers carry their state from one run to the
    // next.
    if (block % 2 == 1) return {{0, kBlock}};
    // Runs of 5, 14 and 13 frames. Block 0 is even, so every case also begins with a short run.
    return {{0, 5}, {5, 19}, {19, kBlock}};
}

// The values at the start and at the end of every block: `base`, and at the end `moved`
// over it.
struct Values {
    // Every block replays the same way from `from` to `to`, so moving settings jump back at each
    // block boundary. A VoiceRun keeps raw pointers into these vectors, so the Values must outlive
    // the runs made from it.
    std::vector<float> from, to;
    Values(const Settings& base, const Settings& moved) : from(synthValues(base)) {
        // A name in both maps takes its `moved` value at the end, and a name only in `moved`
        // starts from whatever synthValues gives without it. With `moved` empty, both ends are
        // equal and the settings hold still.
        Settings end = base;
        for (const auto& [name, value] : moved) end[name] = value;
        to = synthValues(end);
    }
};

// The run of frames first..end - 1 of a block; the pitch glides by `glide` semitones a
// frame from 60 at the first frame of block 0.
VoiceRun runFor(const Values& v, int block, int first, int end, double glide) {
    VoiceRun run;
    run.frames = end - first;
    run.velocity = 0.8f;
    run.note = 60;
    run.from = v.from.data();
    run.to = v.to.data();
    // Frames are counted within the block but stored from index 0 of the run, so the run 5..19
    // fills entries 0 to 13.
    for (int n = first; n < end; ++n) {
        const auto k = static_cast<size_t>(n - first);
        // The fraction follows the place in the block, not in the run, so splitting a block leaves
        // the movement unchanged. Frame 0 is at 1/32, frame 5 at 6/32, and frame 31 at exactly 1,
        // where a level or ring that moves to zero arrives.
        run.frac[k] = static_cast<float>(n + 1) / static_cast<float>(kBlock);
        // The glide runs on across blocks: at 0.01 a frame, frame 3 of block 2 is frame 67
        // overall, which gives 60.67.
        run.pitch[k] = 60.0 + glide * (block * kBlock + n);
    }
    // This must agree with the pitches above: it is set only for a glide of exactly 0, where every
    // entry is 60.
    run.pitchSteady = glide == 0.0;
    return run;
}

// The fields after `moved` have defaults, so a case names them only when it needs them. They are
// filled by position: a case with a zone must spell out its glide first.
struct OscillatorCase {
    const char* name;
    Settings base;
    Settings moved;  // at the end of every block
    double glide = 0.0;
    bool withZone = false;
    bool phasesBeyondACycle = false;  // as a sample oscillator leaves them when its kind changes
};

std::vector<OscillatorCase> oscillatorCases() {
    // Choices count from zero: 5 here means six oscillators. Unison is also a choice and not a
    // number of copies: 1 to 7 give 2 to 8 copies, 8 gives 12 and 9 gives 16.
    const Settings six = {{"layout.oscillators", 5}};
    std::vector<OscillatorCase> cases = {
        {"default patch", {}, {}},
        {"default patch gliding", {}, {}, 0.01},
        {"sine triangle saw pulse, shape and levels moving",
         {{"layout.oscillators", 3},
          {"osc1.wave", 0},
          {"osc2.wave", 1},
          {"osc3.wave", 2},
          {"osc4.wave", 3},
          {"osc3.level", 0.5f},
          {"osc4.level", 0.5f}},
         {{"osc1.shape", 0.6f},
          {"osc2.shape", 0.3f},
          {"osc3.shape", 0.2f},
          {"osc4.shape", 0.9f},
          {"osc1.level", 0.2f},
          {"osc2.pan", -0.5f}}},
        {"saws of 3 and 4 copies, pitch holding", {{"osc1.unison", 2}, {"osc2.unison", 3}}, {}},
        {"saws of 2 and 12 copies, shape at 0 moving to 0.4 in the second",
         {{"osc1.unison", 1}, {"osc2.unison", 8}},
         {{"osc2.shape", 0.4f}}},
        {"unison 7 and 16, detune and fine moving",
         {{"osc1.unison", 6}, {"osc2.unison", 9}, {"osc2.detune", 0.7f}},
         {{"osc1.fine", 30.0f}, {"osc2.semi", -3.0f}, {"osc1.detune", 0.9f}},
         0.002},
        {"wavetables with every warp, unison 7",
         {{"layout.oscillators", 4},
          {"osc1.type", 1},
          {"osc2.type", 1},
          {"osc3.type", 1},
          {"osc4.type", 1},
          {"osc5.type", 1},
          {"osc1.warp", 0},
          {"osc2.warp", 1},
          {"osc3.warp", 2},
          {"osc4.warp", 3},
          {"osc5.warp", 4},
          {"osc3.level", 0.4f},
          {"osc4.level", 0.4f},
          {"osc5.level", 0.4f},
          {"osc2.unison", 6},
          {"osc3.table", 3}},
         {{"osc1.position", 0.9f}, {"osc2.warpAmount", 0.5f}, {"osc3.warpAmount", 0.8f}}},
        {"fm unison 1 and 16 with feedback",
         {{"osc1.type", 2},
          {"osc2.type", 2},
          {"osc2.unison", 9},
          {"osc1.fmFeedback", 0.4f},
          {"osc2.fmDecay", 0.05f},
          {"osc2.fmSustain", 0.2f}},
         {{"osc1.fmAmount", 0.9f}, {"osc2.fmFine", 0.3f}}},
        {"wavetable and fm gliding, unison 7",
         {{"osc1.type", 1}, {"osc2.type", 2}, {"osc1.unison", 6}, {"osc2.unison", 6}},
         {{"osc1.position", 0.6f}},
         0.05},
        {"fm routes between oscillators",
         {{"osc1.type", 2}, {"osc2.type", 0}, {"fm.2to1", 0.5f}, {"fm.1to2", 0.3f}},
         {{"fm.2to1", 0.8f}}},
        {"sync and ring",
         {{"layout.oscillators", 2}, {"osc2.sync", 1}, {"osc3.ring", 0.5f}},
         {{"osc3.ring", 0.7f}}},
        {"ring falling to zero within the block", {{"osc2.ring", 0.5f}}, {{"osc2.ring", 0.0f}}},
        {"a level reaching zero", {{"osc2.level", 0.4f}}, {{"osc2.level", 0.0f}}},
        {"sample zone, unison 7", {{"osc1.type", 3}, {"osc1.unison", 6}}, {}, 0.0, true},
        {"sub and noise",
         {{"sub.level", 0.5f}, {"noise.level", 0.3f}, {"noise.type", 1}, {"sub.wave", 1}},
         {{"sub.level", 0.2f}},
         0.003},
        {"phases beyond a cycle", {{"osc1.wave", 3}}, {}, 0.0, false, true},
    };
    Settings all = six;
    for (int n = 1; n <= 6; ++n) {
        const std::string osc = "osc" + std::to_string(n) + ".";
        // Types run 0, 1, 2, 0, 1, 2 over the six oscillators, so each of these kinds appears
        // twice in one voice.
        all[osc + "type"] = static_cast<float>((n - 1) % 3);
        all[osc + "unison"] = 7;  // 8 copies
        all[osc + "level"] = 0.3f;
    }
    cases.push_back({"six oscillators of three kinds, 8 copies each", all, {}});
    return cases;
}

TEST(VoiceRunOscillators, RunsGiveExactlyWhatFramesGive) {
    for (const OscillatorCase& c : oscillatorCases()) {
        SCOPED_TRACE(c.name);
        const Values values(c.base, c.moved);
        // Each case works on its own copy, so the zone added below does not carry over into the
        // next case.
        Oscillators osc = Synth::built().oscillators;
        if (c.withZone) {
            std::vector<float> audio(3000);
            // A ramp from -0.5 to about 0.49 that repeats every 97 samples. Neighbouring samples
            // always differ, so reading from a slightly different position changes the output.
            for (size_t i = 0; i < audio.size(); ++i)
                audio[i] = static_cast<float>(i % 97) / 97.0f - 0.5f;
            osc.zones[0].push_back(makeZone(audio, 44100.0, false));
        }
        osc.prepare(kRate);
        // The block and voice set-up happens once, before the voice is duplicated, and is not
        // repeated in the loop. Both ways of rendering therefore work from the same prepared
        // state.
        osc.block(values.from.data(), kRate);
        Oscillators::Voice voice;
        Noise noise;
        osc.voiceBlock(voice, values.to.data(), kRate);
        osc.start(voice, 60, 0.8f, false, noise);
        // Set after start(), which could otherwise overwrite it, and before the voice is copied,
        // so that both sides begin with it. The copies of the first oscillator stand at 37.3, 38.3
        // and so on: whole cycles apart, with the same fraction.
        if (c.phasesBeyondACycle)
            for (int j = 0; j < Oscillators::kCopies; ++j)
                voice.phases[0][static_cast<size_t>(j)] = 37.3 + j;

        // Voice and noise are copied only now, after start() has had the generator. From here each
        // side advances its own, and neither can disturb the other.
        Oscillators::Voice byFrame = voice, byRun = voice;
        Noise frameNoise = noise, runNoise = noise;
        for (int block = 0; block < kBlocks; ++block) {
            for (const auto& [first, end] : runsOf(block)) {
                const VoiceRun run = runFor(values, block, first, end, c.glide);
                // Both sides start from silence for every run, as `l` and `r` do for every frame,
                // so nothing from an earlier run enters the comparison.
                std::array<float, VoiceRun::kMaxFrames> left{}, right{};
                osc.render(byRun, run, kRate, runNoise, left.data(), right.data());
                for (int k = 0; k < run.frames; ++k) {
                    float l = 0.0f, r = 0.0f;
                    osc.sample(byFrame, run.at(k), kRate, frameNoise, l, r);
                    // Equality without a tolerance: a difference in rounding alone fails. The
                    // first mismatch ends the whole test, later cases included, and the trace
                    // names the case.
                    ASSERT_EQ(left[static_cast<size_t>(k)], l)
                        << "block " << block << " frame " << first + k;
                    ASSERT_EQ(right[static_cast<size_t>(k)], r)
                        << "block " << block << " frame " << first + k;
                }
            }
        }
        // Equal audio does not prove equal state, since a drift in the last frame might only be
        // heard in the next run. These checks go on after a failure, so one pass shows every field
        // that differs.
        EXPECT_EQ(byRun.phases, byFrame.phases);
        EXPECT_EQ(byRun.modulatorPhases, byFrame.modulatorPhases);
        EXPECT_EQ(byRun.outputs, byFrame.outputs);
        EXPECT_EQ(byRun.fmEnvelope, byFrame.fmEnvelope);
        EXPECT_EQ(byRun.firstWrapped, byFrame.firstWrapped);
        EXPECT_EQ(byRun.finished, byFrame.finished);
        // Draws one more number from each generator: a run that took more or fewer numbers than
        // the frames did would leave them at different places.
        EXPECT_EQ(runNoise.signedDraw(), frameNoise.signedDraw());
    }
}

struct FilterCase {
    const char* name;
    Settings base;
    Settings moved;
    double glide = 0.0;
    bool envelopeMoves = false;
};

std::vector<FilterCase> filterCases() {
    std::vector<FilterCase> cases;
    static const char* const kinds[] = {"off",        "lowpass12",  "lowpass24", "ladder",
                                        "highpass12", "highpass24", "bandpass",  "notch",
                                        "peak",       "comb",       "formant"};
    // `k` is both the index into the names and the plain value of filter1.type, so the table must
    // keep the order of FilterKind. A new kind needs a name there and a higher bound here.
    for (int k = 0; k <= 10; ++k) {
        // Drive is 0.4 for even kinds and 0 for odd ones, so both occur. With `env` at 0.3 and
        // envelope 2 held at 0.5 the cutoff rises 0.3 x 8 x 0.5 = 1.2 octaves, from 900 Hz to
        // about 2068 Hz before key tracking.
        const Settings one = {{"layout.filters", 1},
                              {"filter1.type", static_cast<float>(k)},
                              {"filter1.cutoff", 900.0f},
                              {"filter1.resonance", 0.6f},
                              {"filter1.drive", k % 2 == 0 ? 0.4f : 0.0f},
                              {"filter1.env", 0.3f}};
        // Three cases for each kind: everything steady, then cutoff and resonance moving, then
        // pitch and envelope 2 moving while the settings hold.
        cases.push_back({kinds[k], one, {}});
        cases.push_back(
            {kinds[k], one, {{"filter1.cutoff", 2500.0f}, {"filter1.resonance", 0.9f}}});
        cases.push_back({kinds[k], one, {}, 0.01, true});
    }
    // Unlike the oscillator choice, this value is the count itself: 2 means two filters.
    const Settings two = {{"layout.filters", 2},      {"filter1.type", 2},
                          {"filter2.type", 3},        {"filter1.cutoff", 1200.0f},
                          {"filter2.cutoff", 400.0f}, {"filter2.resonance", 0.8f},
                          {"filter2.keyTrack", 0.5f}};
    cases.push_back({"serial", two, {}});
    cases.push_back({"serial, filter 2 moving", two, {{"filter2.drive", 0.5f}}});
    Settings parallel = two;
    parallel["routing"] = 1;
    // The comb replaces the ladder but keeps filter 2's cutoff, resonance and key tracking.
    parallel["filter2.type"] = 9;
    cases.push_back({"parallel", parallel, {}});
    cases.push_back({"parallel, balance moving", parallel, {{"balance", 0.9f}}});
    cases.push_back({"parallel gliding", parallel, {}, 0.02});
    Settings offFirst = parallel;
    offFirst["filter1.type"] = 0;
    cases.push_back({"parallel, filter 1 off", offFirst, {}});
    return cases;
}

TEST(VoiceRunFilters, RunsGiveExactlyWhatFramesGive) {
    const Shared& shared = Synth::built().shared;
    for (const FilterCase& c : filterCases()) {
        SCOPED_TRACE(std::string(c.name) + (c.moved.empty() ? "" : ", settings moving") +
                     (c.envelopeMoves ? ", envelope and pitch moving" : ""));
        const Values values(c.base, c.moved);
        // Decoded once, from the starting values, so count, kinds and routing stay fixed for the
        // case. Cutoff, resonance, drive and balance are kept as indices and read through the run.
        // `moved` may therefore hold only such settings: a type or layout change there would not
        // reach this block.
        const FilterBlock block = FilterBlock::decode(shared, values.from.data(), kRate);
        VoiceFilter byFrame, byRun;
        // Without prepare() a comb has no lines and passes its input through, and both sides would
        // agree without testing it.
        byFrame.prepare();
        byRun.prepare();
        Noise noise;
        for (int b = 0; b < kBlocks; ++b) {
            for (const auto& [first, end] : runsOf(b)) {
                const VoiceRun run = runFor(values, b, first, end, c.glide);
                std::array<float, VoiceRun::kMaxFrames> left{}, right{}, envelope2{};
                std::array<double, VoiceRun::kMaxFrames> pitch{};
                for (int k = 0; k < run.frames; ++k) {
                    const auto n = static_cast<size_t>(k);
                    left[n] = noise.signedDraw();
                    right[n] = noise.signedDraw();
                    // When it moves, envelope 2 falls by 0.002 a frame over the whole case, from
                    // 0.9 to 0.134 at frame 383, so it stays above zero.
                    envelope2[n] =
                        c.envelopeMoves ? 0.9f - 0.002f * (b * kBlock + first + k) : 0.5f;
                    // Differs from the pitch in the run on purpose of the comparison: the filter
                    // must follow this argument. A steady 60 becomes 59.5, off the centre note,
                    // where key tracking would have no effect.
                    pitch[n] = run.pitch[n] - 0.5;
                }
                // Copied before processRun, which filters `left` and `right` in place. Taken
                // afterwards, the frame side would be fed signal that is already filtered.
                std::array<float, VoiceRun::kMaxFrames> frameLeft = left, frameRight = right;
                byRun.processRun(block, run, pitch.data(), envelope2.data(), left.data(),
                                 right.data());
                for (int k = 0; k < run.frames; ++k) {
                    const auto n = static_cast<size_t>(k);
                    byFrame.process(block, run.at(k), pitch[n], envelope2[n], frameLeft[n],
                                    frameRight[n]);
                    ASSERT_EQ(left[n], frameLeft[n]) << "block " << b << " frame " << first + k;
                    ASSERT_EQ(right[n], frameRight[n]) << "block " << b << " frame " << first + k;
                }
            }
        }
        // The states agree too: one more frame from each gives the same.
        const VoiceRun last = runFor(values, kBlocks, 0, 1, c.glide);
        // Both filters now go through process() with the same input and settings, so a difference
        // can only come from the state they were left in.
        float l1 = 0.25f, r1 = -0.25f, l2 = 0.25f, r2 = -0.25f;
        byFrame.process(block, last.at(0), 60.0, 0.5f, l1, r1);
        byRun.process(block, last.at(0), 60.0, 0.5f, l2, r2);
        EXPECT_EQ(l1, l2);
        EXPECT_EQ(r1, r2);
    }
}

}  // namespace
}  // namespace orvane::modules::synth
