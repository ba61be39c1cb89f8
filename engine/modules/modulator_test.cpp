/*
 * Tests the modulator on its own through a small harness, then once inside an Engine with a probe
 * on the routed setting. The harness processes one run of up to 32 frames and reads back one
 * control value, which belongs to the end of that run: after n runs the cycle has moved n * 32 *
 * rate / 48000. Expected values come from that formula, so phase carries over from run to run and
 * the order of calls within a test matters. A run of 0 frames reads the value without moving the
 * phase. Setting "kind" to 1 selects the follower and 2 the steps; tests that leave it out
 * exercise the LFO.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "engine/core/engine.h"
#include "engine/dsp/math.h"
#include "engine/modules/note_values.h"
#include "engine/modules/types.h"
#include "engine/testing/module_runner.h"
#include "engine/testing/probe_module.h"
#include "engine/testing/signal.h"

namespace orvane::modules {
namespace {

using testing::ModuleRunner;

// Built on the first call and kept for the process, so a reference handed to a runner cannot
// dangle.
const ModuleType& kModulator() {
    static const ModuleType type = modulatorType();
    return type;
}

// Turns frames into phase: at 1 Hz one run of 32 frames moves the cycle by 32 / 48000, about
// 0.00067. Literals such as 3200 frames for a 15 Hz cycle assume this rate too.
constexpr double kRate = 48000.0;

// One modulator driven run by run, with its input port fed a constant level.
class Mod {
public:
    // Choice settings are passed as the index of the choice, so {"shape", 2.0f} is "sawUp".
    explicit Mod(std::map<std::string, float> settings = {}) : runner_(kModulator(), settings) {}

    Module& module() { return runner_.module(); }
    void set(const std::string& name, float value) { runner_.set(name, value); }

    // One run of `frames`; returns control(). A null `input` leaves the port unconnected.
    float run(int frames = 32, const float* input = nullptr) {
        // The buffers hold 32 frames, so `frames` must stay between 0 and 32.
        std::array<float, 32> outL, outR;
        // Starting from a non-zero level makes a module that leaves its output untouched fail the
        // silence check below.
        outL.fill(0.5f);
        outR.fill(0.5f);
        // Left and right read the same samples, so the input is a mono signal on a stereo port.
        const float* pair[2] = {input, input};
        PortInputs ports;
        ports.ports[0] = pair;
        ports.connected[0] = input != nullptr;
        float* out[2] = {outL.data(), outR.data()};
        module().process(ports, out, frames);
        for (int i = 0; i < frames; ++i) {
            EXPECT_EQ(outL[i], 0.0f) << "the audio output is always silent";
            EXPECT_EQ(outR[i], 0.0f) << "the audio output is always silent";
        }
        // Holds after a run of 0 frames as well, where the loop above checks nothing.
        EXPECT_EQ(module().meter(0), module().control()) << "the meter shows the control value";
        return module().control();
    }

    // Runs `signal` through the input port, 32 frames at a time; the control value of each run.
    std::vector<float> follow(const std::vector<float>& signal) {
        std::vector<float> values;
        // A tail shorter than 32 frames is dropped; 9600 samples give 300 values.
        for (size_t start = 0; start + 32 <= signal.size(); start += 32)
            values.push_back(run(32, signal.data() + start));
        return values;
    }

    // Runs until `frames` frames have passed; returns the last control().
    float runFor(long frames) {
        // The frame count is rounded up to whole runs: 3200 is 100 runs, 33 would be 2. With 0
        // frames nothing runs and the result is 0, not the module's current value.
        float value = 0.0f;
        for (long done = 0; done < frames; done += 32) value = run();
        return value;
    }

private:
    ModuleRunner runner_;
};

TEST(NoteValues, TwentySevenValuesTripletStraightDotted) {
    const auto& values = noteValues();
    // Stops the test here on a short list, since the cases below index up to 26.
    ASSERT_EQ(values.size(), 27u);
    struct Case {
        size_t index;
        const char* name;
        double beats;
    };
    // The index is 3 * base + 0, 1 or 2 for triplet, straight and dotted. "1/4" is base 3, so it
    // sits at 10, and its triplet at 9 lasts 2 / 3 of a beat.
    const Case cases[] = {{0, "1/32T", 0.25 / 3}, {1, "1/32", 0.125}, {2, "1/32D", 0.1875},
                          {9, "1/4T", 2.0 / 3},   {10, "1/4", 1.0},   {17, "1/1D", 6.0},
                          {24, "8/1T", 64.0 / 3}, {26, "8/1D", 48.0}};
    for (const Case& c : cases) {
        EXPECT_EQ(values[c.index].first, c.name);
        EXPECT_DOUBLE_EQ(values[c.index].second, c.beats) << c.name;
    }
    const auto names = noteValueNames();
    ASSERT_EQ(names.size(), values.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], values[i].first);
    // Comparing addresses shows that a second call returns the same object and not an equal copy.
    EXPECT_EQ(&noteValues(), &values) << "one list for the process";
}

TEST(ModulatorType, DescriptorListsThirtySettingsAndTheValueMeter) {
    const ModuleType& t = kModulator();
    EXPECT_EQ(t.name, "modulator");
    EXPECT_TRUE(t.modulator);
    EXPECT_FALSE(t.instrument);
    EXPECT_EQ(t.inputs, std::vector<std::string>{"in"});
    EXPECT_TRUE(t.outputs.empty());
    EXPECT_EQ(t.meters, std::vector<std::string>{"value"});
    // The indexes below reach 29, so a shorter list has to end the test here.
    ASSERT_EQ(t.params.size(), 30u);
    const ParamDesc& division = t.params[4];
    EXPECT_EQ(division.name, "division");
    EXPECT_EQ(division.max, 26.0f);
    // Index 10 in the note values is "1/4".
    EXPECT_EQ(division.defaultValue, 10.0f);
    EXPECT_EQ(division.choices, noteValueNames());
    EXPECT_EQ(t.params[1].choices.back(), "smooth");
    EXPECT_EQ(t.params[10].min, 5.0f);
    EXPECT_EQ(t.params[11].unit, "dB");
    // The step settings fill indexes 14 to 29, the last sixteen of the thirty. The pattern of
    // eight defaults appears twice.
    const float stepDefaults[16] = {1, 0.25f, 0.75f, 0.25f, 1, 0.5f, 0.75f, 0,
                                    1, 0.25f, 0.75f, 0.25f, 1, 0.5f, 0.75f, 0};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(t.params[14 + i].name, "step" + std::to_string(i + 1));
        EXPECT_EQ(t.params[14 + i].defaultValue, stepDefaults[i]);
    }
    for (const ParamDesc& p : t.params) EXPECT_FALSE(p.fixed) << p.name;
}

TEST(ModulatorLfo, SineAtOneHertzAdvances32Over48000PerRun) {
    Mod mod({{"depth", 0.75f}});
    // 400 runs are 12800 frames, a little over a quarter of the one-second cycle, so the sine
    // passes its peak and starts to fall.
    for (int block = 1; block <= 400; ++block) {
        const float value = mod.run();
        // The phase is taken at the end of the run, hence block * 32 with the first block counted
        // as 1.
        const double phase = std::fmod(block * 32.0 / kRate, 1.0);
        ASSERT_NEAR(value, 0.75 * std::sin(2 * dsp::kPi * phase), 2e-6) << "block " << block;
    }
    // The type lists one meter, so index 1 is past the end and reads 0.
    EXPECT_EQ(mod.module().meter(1), 0.0f);
}

TEST(ModulatorLfo, ShapesAtTheirCyclePosition) {
    // A run of 0 frames reads the cycle at the "phase" setting.
    struct Case {
        const char* shape;
        float phase;
        bool unipolar;
        float expected;
    };
    // Bipolar sawUp is 2 * phase - 1, so 0.25 gives -0.5, and sawDown is its negative. Unipolar
    // maps v to (v + 1) / 2: the low half of the square goes from -1 to 0 while its high half
    // stays at 1.
    const Case cases[] = {
        {"triangle", 0.0f, false, -1.0f}, {"triangle", 0.5f, false, 1.0f},
        {"triangle", 0.25f, false, 0.0f}, {"sawUp", 0.25f, false, -0.5f},
        {"sawDown", 0.25f, false, 0.5f},  {"square", 0.25f, false, 1.0f},
        {"square", 0.75f, false, -1.0f},  {"square", 0.25f, true, 1.0f},
        {"square", 0.75f, true, 0.0f},    {"sine", 0.25f, true, 1.0f},
        {"sawUp", 0.0f, true, 0.0f},
    };
    // Shape names are looked up in the descriptor, so the cases do not depend on the order of the
    // choices.
    const auto& shapes = kModulator().params[1].choices;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " at " + std::to_string(c.phase));
        float shape =
            static_cast<float>(std::find(shapes.begin(), shapes.end(), c.shape) - shapes.begin());
        Mod mod({{"shape", shape}, {"phase", c.phase}, {"polarity", c.unipolar ? 1.0f : 0.0f}});
        EXPECT_NEAR(mod.run(0), c.expected, 1e-6);
    }
}

TEST(ModulatorLfo, RandomDrawsANewValueAtEveryWrapAndHoldsIt) {
    // 15 Hz: a cycle of 3200 frames, exactly 100 runs.
    Mod mod({{"shape", 5.0f}, {"rate", 15.0f}});
    std::vector<float> perCycle;
    float held = mod.run();
    for (int block = 2; block <= 1000; ++block) {
        const float value = mod.run();
        ASSERT_GE(value, -1.0f);
        ASSERT_LT(value, 1.0f);
        if (value != held) {
            // A wrap falls on a multiple of 100 runs, but rounding in the accumulated phase may
            // show it one run late. Run 101 gives 0.01, which the tolerance of 0.011 still
            // accepts; run 102 gives 0.02 and fails.
            EXPECT_NEAR(std::fmod(block * 32.0 / 3200.0, 1.0), 0.0, 0.011) << "changed off a wrap";
            perCycle.push_back(value);
        }
        held = value;
    }
    // 1000 runs hold ten wraps, and the tenth falls on the very last run, where the same rounding
    // may push it out of the loop. Nine are certain.
    EXPECT_GE(perCycle.size(), 9u);
    // A set drops duplicates, so equal sizes mean that no drawn value came twice.
    EXPECT_EQ(std::set<float>(perCycle.begin(), perCycle.end()).size(), perCycle.size());
}

TEST(ModulatorLfo, SmoothGlidesFromThePreviousRandomValueToTheNew) {
    Mod mod({{"shape", 6.0f}, {"rate", 15.0f}});
    // Serves as the reference for the random values: the comparison works because two new modules
    // with these settings draw the same sequence.
    Mod held({{"shape", 5.0f}, {"rate", 15.0f}});
    // The first cycle glides from 0, as no random value came before it.
    float previousRandom = 0.0f;
    for (int block = 1; block <= 300; ++block) {
        const float smooth = mod.run();
        const float random = held.run();
        const double x = std::fmod(block * 32.0 / 3200.0, 1.0);
        // The weight is a raised cosine: 0 at the start of the cycle, 0.5 halfway and 1 at the
        // end, so the curve arrives at each value with no slope.
        const double expected =
            previousRandom + (random - previousRandom) * (0.5 - 0.5 * std::cos(dsp::kPi * x));
        ASSERT_NEAR(smooth, expected, 1e-4) << "block " << block;
        // Taken one run before the wrap, when `random` surely still holds the old value. At run
        // 100 x is 0 and the expected value is exactly this one, whichever side of the wrap the
        // modules are on.
        if (block % 100 == 99) previousRandom = random;  // the value before the next wrap
    }
}

TEST(ModulatorSync, StoppedTransportRunsAtTheTempo) {
    // "1/4" at 120 beats per minute: two cycles per second; sawUp shows the phase.
    Mod mod({{"shape", 2.0f}, {"sync", 1.0f}, {"rate", 0.01f}});
    mod.module().setTempo(120);
    for (int block = 1; block <= 50; ++block) {
        const double phase = std::fmod(block * 32.0 / kRate * 2.0, 1.0);
        ASSERT_NEAR(mod.run(), 2 * phase - 1, 1e-5) << "block " << block;
    }
    // Half the tempo: the phase moves on half as fast from where it is.
    mod.module().setTempo(60);
    // A run of 0 frames gives the starting point without moving it. At 60 beats per minute a run
    // adds 32 / 48000 of a cycle, and sawUp spans 2, hence the factor below.
    const float before = mod.run(0);
    EXPECT_NEAR(mod.run() - before, 2.0 * 32.0 / kRate, 1e-6);
}

TEST(ModulatorSync, PlayingTransportSetsThePhaseFromThePosition) {
    // "1/1" (4 beats), position 3.5: the phase is frac((3.5 + this run's beats) / 4).
    Mod mod({{"shape", 2.0f}, {"sync", 1.0f}, {"division", 16.0f}});
    mod.module().setTempo(120);
    mod.module().setPosition(3.5, true);
    const double beatsPerRun = 32.0 / kRate * 2.0;
    // The first run ends at beat 3.50133: phase 0.87533, value about 0.75067.
    EXPECT_NEAR(mod.run(), 2 * ((3.5 + beatsPerRun) / 4.0) - 1, 1e-6);
    // Between position updates the module moves its own position on.
    EXPECT_NEAR(mod.run(), 2 * std::fmod((3.5 + 2 * beatsPerRun) / 4.0, 1.0) - 1, 1e-6);
    // Beat 8 is a whole number of 4-beat cycles, so the phase restarts near 0 instead of moving on
    // from 3.5.
    mod.module().setPosition(8.0, true);  // a jump (a loop in the host)
    EXPECT_NEAR(mod.run(), 2 * std::fmod((8.0 + beatsPerRun) / 4.0, 1.0) - 1, 1e-6);
}

// The frame, counted from the start, at whose run the step value first shows.
std::vector<long> stepChangeFrames(Mod& mod, long frames) {
    std::vector<long> changes;
    // This run ends at frame 32, so the loop counts from 64 and `done` is the end of the run just
    // made. Pass a module that has not moved yet, or the frames are off by what it already ran.
    float last = mod.run();
    for (long done = 64; done <= frames; done += 32) {
        const float value = mod.run();
        if (std::fabs(value - last) > 1e-6f) changes.push_back(done);
        last = value;
    }
    return changes;
}

// Eight distinct unipolar step values.
std::map<std::string, float> eightSteps(std::map<std::string, float> settings) {
    // These three entries replace whatever the caller passed for them.
    settings["steps"] = 8;
    settings["polarity"] = 1;
    settings["kind"] = 2;
    // The values run from 0.1 to 0.8 and unipolar leaves them as they are. Neighbours differ, and
    // so do step 8 and step 1, so each boundary shows up as a change.
    for (int i = 1; i <= 8; ++i) settings["step" + std::to_string(i)] = i / 10.0f;
    return settings;
}

// The end of the first 32-frame run that reaches `frame`.
long runEnd(double frame) { return static_cast<long>(std::ceil(frame / 32.0)) * 32; }

TEST(ModulatorSteps, FreeStepsLastOneOverTheRate) {
    // 11 Hz: a step every 48000 / 11 frames, boundaries inside runs.
    Mod mod(eightSteps({{"rate", 11.0f}}));
    // Reads step 1 without using up frames, so the count in the next line still starts at 0.
    EXPECT_FLOAT_EQ(mod.run(0), 0.1f);
    const auto changes = stepChangeFrames(mod, 47000);
    // The tenth boundary is at frame 43636 and the eleventh at 48000, past the 47000 frames run.
    ASSERT_EQ(changes.size(), 10u);  // 8 steps, then the cycle starts again
    // A boundary inside a run shows at the end of that run: the first is at 48000 / 11 = 4363.6,
    // which lies in the run ending at 137 * 32 = 4384.
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(changes[k - 1], runEnd(48000.0 * k / 11.0)) << "step change " << k;
}

TEST(ModulatorSteps, SyncedStepsFollowTheNoteValueAndTempo) {
    // "1/16" at 131 beats per minute: a step every 0.25 * 60 / 131 s; 8 steps a cycle.
    Mod mod(eightSteps({{"sync", 1.0f}, {"division", 4.0f}}));
    mod.module().setTempo(131);
    // About 5496.2 frames. The note value is the length of one step, not of the whole cycle.
    const double stepFrames = 0.25 * 60.0 / 131.0 * kRate;
    const auto changes = stepChangeFrames(mod, 48000);
    // The eighth change, near frame 43969, is the return from step 8 to step 1.
    ASSERT_GE(changes.size(), 8u);
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(changes[k - 1], runEnd(stepFrames * k)) << k;
    // The ninth step is step 1 again.
    Mod again(eightSteps({{"sync", 1.0f}, {"division", 4.0f}}));
    again.module().setTempo(131);
    // Runs to frame 44000, the end of the first run that reaches into the ninth step.
    EXPECT_FLOAT_EQ(again.runFor(runEnd(stepFrames * 8)), 0.1f);
}

TEST(ModulatorSteps, GlideApproachesTheStepWithThreeTenthsOfAStep) {
    // Two steps of 1 / 2.2 s; glide 1 gives a time constant of 0.3 steps.
    std::map<std::string, float> s = {{"kind", 2},  {"steps", 2}, {"rate", 2.2f},
                                      {"step1", 0}, {"step2", 1}, {"polarity", 1}};
    Mod sharp(s);
    s["glide"] = 1;
    Mod glide(s);
    sharp.module().reset();
    glide.module().reset();
    // Uses the float 2.2f, as the setting does, so both sides round the step length alike.
    const double stepSeconds = 1.0 / 2.2f;
    // The boundary is at frame 21818.2, inside the run that ends at 21824. Stopping 32 frames
    // earlier leaves both modules on step 1.
    const long secondStep = runEnd(stepSeconds * kRate);
    EXPECT_EQ(sharp.runFor(secondStep - 32), 0.0f);
    EXPECT_EQ(glide.runFor(secondStep - 32), 0.0f);
    EXPECT_EQ(sharp.run(), 1.0f) << "glide 0 changes at once";

    // What is left of the distance after one run: the time constant is about 6545 frames, so keep
    // is about 0.9951.
    const double keep = std::exp(-32.0 / (stepSeconds * 0.3 * kRate));  // per run
    // The glide counts this run in full, although the step changed in the middle of it.
    EXPECT_NEAR(glide.run(), 1 - keep, 1e-6);
    // 204.5 runs, rounded to 205. One was made above, so tau - 1 remain.
    const long tau = std::lround(stepSeconds * 0.3 * kRate / 32);  // runs in one time constant
    const float afterTau = glide.runFor((tau - 1) * 32);
    EXPECT_NEAR(afterTau, 1 - std::pow(keep, double(tau)), 1e-5);
    // After one time constant the glide has covered 1 - 1 / e, about 0.632. The wider tolerance
    // covers the rounding of tau.
    EXPECT_NEAR(afterTau, 1 - std::exp(-1.0), 0.01);
}

TEST(ModulatorSteps, BipolarMapsStepValuesToMinusOneToOne) {
    Mod mod({{"kind", 2}, {"step1", 0.25f}});
    // 2 * 0.25 - 1 = -0.5.
    EXPECT_FLOAT_EQ(mod.run(0), -0.5f);
}

TEST(ModulatorFollower, WithoutACableTheValueIsZero) {
    Mod mod({{"kind", 1}});
    const std::vector<float> loud(32, 1.0f);
    // Raises the envelope first, so the zero below comes from losing the cable and not from an
    // envelope that never rose.
    EXPECT_GT(mod.run(32, loud.data()), 0.0f);
    EXPECT_EQ(mod.run(32), 0.0f) << "unplugging drops the envelope";
}

TEST(ModulatorFollower, FullScaleSineApproachesOneAndNeverPassesDepth) {
    const auto sine = testing::sine(1000, kRate, 9600);
    Mod plain({{"kind", 1}, {"depth", 0.8f}, {"attack", 0.1f}});
    const auto values = plain.follow(sine);
    // The envelope of a full-scale sine stays at or below 1, so depth is a hard ceiling for each
    // value on the way up.
    for (float v : values) ASSERT_LE(v, 0.8f);
    EXPECT_GT(values.back(), 0.79f);

    Mod boosted({{"kind", 1}, {"depth", 0.8f}, {"gain", 6.0f}});
    // Exact equality works here because the capped product is exactly 1, which leaves depth
    // itself.
    EXPECT_EQ(boosted.follow(sine).back(), 0.8f) << "envelope times gain is capped at 1";
}

TEST(ModulatorFollower, SilenceReleasesWithTheReleaseTime) {
    Mod mod({{"kind", 1}, {"release", 100.0f}});
    // 9600 frames of a constant 0.5 are long enough for the envelope to settle there before the
    // release is measured.
    const float start = mod.follow(std::vector<float>(9600, 0.5f)).back();
    EXPECT_NEAR(start, 0.5f, 1e-4);
    const auto released = mod.follow(std::vector<float>(4800, 0.0f));  // 100 ms
    // 4800 frames are one release time, which leaves 1 / e of the level: about 0.184.
    EXPECT_NEAR(released.back(), 0.5f * std::exp(-1.0), 1e-4);
}

TEST(ModulatorRetrigger, NoteRestartsTheCycleUnlessAPlayingTransportOwnsIt) {
    struct Case {
        const char* why;
        float retrigger;
        float sync;
        bool playing;
        bool restarts;
    };
    const Case cases[] = {
        {"retrigger off", 0, 0, false, false},
        {"free running", 1, 0, false, true},
        {"synced, transport stopped", 1, 1, false, true},
        {"synced, transport playing", 1, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Mod mod({{"shape", 2.0f}, {"retrigger", c.retrigger}, {"sync", c.sync}});
        mod.module().setPosition(0.5, c.playing);
        // Moves the phase away from 0; otherwise a restart would look the same as no restart.
        mod.runFor(3200);
        // Runs of 0 frames before and after the note keep the phase still, so the note alone can
        // change the value.
        const float before = mod.run(0);
        mod.module().noteOn(60, 1.0f, 0);
        const float after = mod.run(0);
        if (c.restarts)
            EXPECT_EQ(after, -1.0f) << "sawUp at the cycle start";
        else
            EXPECT_EQ(after, before);
    }
}

TEST(ModulatorReset, ClearsPhaseEnvelopeAndControl) {
    Mod mod({{"shape", 2.0f}});
    mod.runFor(3200);
    mod.module().reset();
    // Control is 0 right after the reset, although sawUp at phase 0 is -1. The value appears with
    // the next run, even one of 0 frames.
    EXPECT_EQ(mod.module().control(), 0.0f);
    EXPECT_EQ(mod.run(0), -1.0f);
}

// The engine reads a modulator's control value at the start of each run, before
// the modulator runs: a routed setting follows the value of the previous run.
TEST(ModulatorInEngine, RoutedSettingMovesOneRunLateAndTheMeterShowsTheValue) {
    testing::ProbeBank bank;
    bank.add(testing::probeType("probe"));
    const Json root = {
        {"orvane", 0},
        {"product", {{"id", "com.orvane.tests.lfo"}, {"name", "Lfo"}, {"vendor", "Tests"}}},
        {"graph",
         {{"nodes",
           {{{"id", "in"}, {"type", "input"}},
            {{"id", "p"}, {"type", "probe"}, {"data", {{"tag", "p"}}}},
            // A unipolar rising saw at 15 Hz: its value is its phase, 0.01 per run.
            {{"id", "lfo"},
             {"type", "modulator"},
             {"params", {{"shape", "sawUp"}, {"polarity", "unipolar"}, {"rate", 15}}}},
            {{"id", "out"}, {"type", "output"}}}},
          {"connections", {"in -> p", "p -> out"}}}},
        {"modulations", {{{"source", "lfo"}, {"target", "p.level"}, {"amount", 1}}}}};
    Engine engine(bank.lookup());
    engine.load(Project::fromJson(root, ""));
    engine.prepare(kRate);
    auto probe = bank.find("p");
    ASSERT_NE(probe, nullptr);
    // Drops calls recorded while the graph was set up, so the log below covers the processing
    // alone.
    probe->clear();

    constexpr int kRuns = 10;
    std::vector<float> in(32 * kRuns), outL(in.size()), outR(in.size());
    const float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {outL.data(), outR.data()};
    // One call of 320 frames, which the engine has to divide into ten runs of 32.
    engine.process(ins, 2, outs, 2, int(in.size()), nullptr, 0, nullptr, 0);

    // The "level" value (setting 0) in force at each run of the probe.
    std::vector<double> levels;
    // Lies outside the expected values, so a first run that got no value from the route fails the
    // check.
    double level = -1;
    for (const auto& call : probe->calls()) {
        if (call.op == testing::ProbeOp::SetParam && call.index == 0) level = call.value;
        // The log is in call order: a level set before a Process call is the one that run used.
        if (call.op == testing::ProbeOp::Process) levels.push_back(level);
    }
    ASSERT_EQ(levels.size(), size_t(kRuns));
    // 15 Hz moves the phase by 15 * 32 / 48000 = 0.01 per run. Run 0 sees the starting phase 0,
    // and run 9 sees 0.09.
    for (int run = 0; run < kRuns; ++run)
        EXPECT_NEAR(levels[run], 0.01 * run, 1e-6) << "run " << run << " sees run " << run - 1;

    const int slot = engine.meterSlot("lfo.value");
    ASSERT_GE(slot, 0);
    // The meter has no such delay: after the tenth run it shows 0.10, one run ahead of the last
    // level the probe saw.
    EXPECT_NEAR(engine.readMeter(slot), 0.01 * kRuns, 1e-6);
}

}  // namespace
}  // namespace orvane::modules
