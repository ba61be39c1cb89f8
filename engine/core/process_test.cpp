// Block processing: sub-blocks and event offsets, note delivery with the
// sustain pedal, channel mapping, smoothing, modulation, meters and the
// floating-point control.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/project_builder.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace orvane {
namespace {

using testing::EngineHarness;
using testing::noteOff;
using testing::noteOn;
using testing::ProbeCall;
using testing::ProbeOp;
using testing::ProjectBuilder;
using testing::StereoBlock;
using testing::sustain;
using testing::target;

// NaN compares unequal even to itself, so a test that expects a NaN sample back has to compare bit
// patterns, while infinity can be compared as a plain value.
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float kInff = std::numeric_limits<float>::infinity();

// The tag "s" is what the tests pass to h.bank.find to reach the calls recorded for this node. Its
// single connection to the output needs no host input, so event tests can run with an empty block.
Project instrumentProject() {
    return ProjectBuilder().node("s", "inst", {}, {{"tag", "s"}}).connect("s", "out");
}

// The NoteOn, NoteOff and Process calls of a probe, as compact text.
std::string noteTrace(const std::vector<ProbeCall>& calls) {
    // Each entry ends in a space, so the expected strings end in one too. All-notes-off calls are
    // written as well, and other operations are left out. For a Process call the offset field
    // carries the number of frames, so "run6" means a run of 6 frames and not a position.
    std::string text;
    for (const ProbeCall& c : calls) {
        if (c.op == ProbeOp::NoteOn)
            text += "on" + std::to_string(c.index) + "@" + std::to_string(c.offset) + " ";
        else if (c.op == ProbeOp::NoteOff)
            text += "off" + std::to_string(c.index) + "@" + std::to_string(c.offset) + " ";
        else if (c.op == ProbeOp::Process)
            text += "run" + std::to_string(c.offset) + " ";
        else if (c.op == ProbeOp::AllNotesOff)
            text += "alloff ";
    }
    return text;
}

// The project is loaded but prepare has not been called yet, so this process call has no graph to
// run. The note sent beforehand must be gone by the time prepare makes the graph playable,
// otherwise the later run would deliver it.
TEST(ProcessBlocks, WithoutAGraphOutputsSilenceAndDropsEvents) {
    EngineHarness h;
    h.engine.load(instrumentProject());
    h.engine.sendEvent(noteOn(60, 1.0f));
    // The buffers start at 7, so an engine that returned without writing would show up as a sum of
    // 21 instead of 0.
    std::vector<float> a(20, 7.0f), b(20, 7.0f), d(20, 7.0f);
    // The null third entry checks that silence is written around a missing channel without
    // stopping at it.
    float* outs[4] = {a.data(), b.data(), nullptr, d.data()};
    h.engine.process(nullptr, 0, outs, 4, 20, nullptr, 0, nullptr, 0);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(a[i] + b[i] + d[i], 0.0f);
    // Only now can the graph run. The 32 frames that follow would deliver the earlier note if it
    // had stayed queued.
    h.engine.prepare(48000.0);
    h.run(32);
    EXPECT_EQ(h.bank.find("s")->count(ProbeOp::NoteOn), 0u);
}

// A block is cut into runs of at most 32 frames, here 32 + 32 + 6, and an event is delivered just
// before the run that contains it, with its offset counted from the start of that run. Offset 31
// stays in the first run, 32 becomes 0 in the second, and 69 becomes 69 - 64 = 5 in the third.
TEST(ProcessBlocks, SeventyFramesRunAs32And32And6WithEventOffsets) {
    EngineHarness h;
    h.start(instrumentProject());
    auto s = h.bank.find("s");
    // Clearing drops whatever was recorded while the graph was started, so the trace holds just
    // the calls of the block under test.
    s->clear();
    h.run(70, {}, {noteOn(1, 1, 31), noteOn(2, 1, 32), noteOn(3, 1, 69)});
    EXPECT_EQ(noteTrace(s->calls()), "on1@31 run32 on2@0 run32 on3@5 run6 ");
}

TEST(ProcessBlocks, EventOffsetsOutsideTheBlockOrOutOfOrder) {
    struct Case {
        const char* name;
        int frames;
        std::vector<NoteEvent> events;
        const char* trace;
    };
    // Offsets are clamped into the block and then made relative to the run: 100 in a block of 70
    // becomes 69, which is frame 5 of the last run. Events keep their list order. With offsets 40
    // and 10, the first run delivers nothing because the event at the front is not due. The second
    // run delivers 40 as 8, and then 10, whose frame has already passed, at 0.
    const std::vector<Case> cases = {
        {"beyond the block: last frame of the last sub-block",
         70,
         {noteOn(1, 1, 100)},
         "run32 run32 on1@5 run6 "},
        {"negative: first frame of the first sub-block",
         40,
         {noteOn(1, 1, -4)},
         "on1@0 run32 run8 "},
        {"a later event with a smaller offset waits for the walk",
         70,
         {noteOn(1, 1, 40), noteOn(2, 1, 10)},
         "run32 on1@8 on2@0 run32 run6 "},
        {"a block of 0 frames delivers nothing", 0, {noteOn(1, 1, 0)}, ""},
        {"exactly 32 frames is one sub-block",
         32,
         {noteOn(1, 1, 31), noteOn(2, 1, 32)},
         "on1@31 on2@31 run32 "},
        {"a block of one run delivers every event in order, clamped into it",
         16,
         {noteOn(1, 1, 20), noteOn(2, 1, -3), noteOn(3, 1, 5)},
         "on1@15 on2@0 on3@5 run16 "},
    };
    for (const Case& c : cases) {
        // A fresh harness for each case keeps events and engine state of one case out of the next.
        EngineHarness h;
        h.start(instrumentProject());
        auto s = h.bank.find("s");
        s->clear();
        h.run(c.frames, {}, c.events);
        EXPECT_EQ(noteTrace(s->calls()), c.trace) << c.name;
    }
}

// While the pedal is down, note-offs are collected as a set of note numbers rather than a list.
// That is why a repeated off counts once, a new note-on takes its number out again, and the
// release comes out in ascending order whatever the order of arrival.
TEST(ProcessNotes, SustainPedalHoldsNoteOffs) {
    // The first field is the kind of event. Kind 5 produces the "alloff" call in the trace below.
    const NoteEvent allOff{5, 0, 0, 0.0f};
    struct Case {
        const char* name;
        std::vector<NoteEvent> events;
        const char* trace;
    };
    // The pedal counts as down from 0.5 upwards: 0.5 holds the offs and 0.49 releases them. After
    // all notes off the pedal is up and the set is empty, so the following sustain(0) releases
    // nothing and the off for note 61 passes straight through.
    const std::vector<Case> cases = {
        {"pedal up: note off at once", {noteOff(60)}, "off60@0 run32 "},
        {"two offs while held give one off at pedal up",
         {sustain(1), noteOff(60), noteOff(60), sustain(0)},
         "off60@0 run32 "},
        {"a note on between cancels the held off",
         {sustain(1), noteOff(60), noteOn(60, 0.5f), sustain(0)},
         "on60@0 run32 "},
        {"held offs are released in ascending order",
         {sustain(0.5f), noteOff(64), noteOff(60), sustain(0.49f)},
         "off60@0 off64@0 run32 "},
        {"a pedal value that is not a number is up",
         {sustain(1), noteOff(60), sustain(kNaNf)},
         "off60@0 run32 "},
        {"all notes off releases the pedal and forgets held offs",
         {sustain(1), noteOff(60), allOff, sustain(0), noteOff(61)},
         "alloff off61@0 run32 "},
        {"note numbers outside 0..127 are ignored",
         {noteOn(128, 1), noteOn(-1, 1), noteOff(128), noteOff(-1)},
         "run32 "},
    };
    for (const Case& c : cases) {
        // Pedal state outlives a block, so sharing one harness would let a case that ends with the
        // pedal down hold the note-offs of the next.
        EngineHarness h;
        h.start(instrumentProject());
        auto s = h.bank.find("s");
        s->clear();
        h.run(32, {}, c.events);
        EXPECT_EQ(noteTrace(s->calls()), c.trace) << c.name;
    }
}

// Pedal position and held notes belong to the engine and not to the graph. The off for note 60 is
// held under the first graph, and lifting the pedal after the reload must send it to the second
// one, or a note could hang across a graph change.
TEST(ProcessNotes, SustainCarriesOverToTheNextGraph) {
    EngineHarness h;
    h.start(instrumentProject());
    h.run(32, {}, {sustain(1), noteOff(60)});
    h.engine.load(instrumentProject());
    // The probe is looked up again after the load, so the calls examined are those of the node in
    // the graph that now runs.
    auto next = h.bank.find("s");
    next->clear();
    h.run(32, {}, {sustain(0)});
    EXPECT_EQ(noteTrace(next->calls()), "off60@0 run32 ");
}

// NaN events are dropped, while infinite or out-of-range values are clamped: velocity and mod
// wheel to 0..1, pitch bend to -1..1. The nine events therefore leave five calls. For example, an
// infinite velocity arrives as 1, a velocity of -0.5 as 0, a bend of 3 as 1 and a bend of minus
// infinity as -1.
TEST(ProcessNotes, ValuesAreClampedAndNonNumbersNeverReachAModule) {
    EngineHarness h;
    h.start(instrumentProject());
    auto s = h.bank.find("s");
    s->clear();
    // Kind 2 arrives as pitch bend and kind 3 as mod wheel. Kind 9 is unknown to the engine and
    // must produce no call, although its other fields would make a valid note.
    const std::vector<NoteEvent> events = {
        noteOn(60, kNaNf),         noteOn(61, kInff),         noteOn(62, -0.5f),
        NoteEvent{2, 0, 0, kNaNf}, NoteEvent{2, 0, 0, 3.0f},  NoteEvent{2, 0, 0, -kInff},
        NoteEvent{3, 0, 0, kNaNf}, NoteEvent{3, 0, 0, -2.0f}, NoteEvent{9, 0, 60, 1.0f},
    };
    h.run(32, {}, events);
    std::vector<std::pair<ProbeOp, double>> got;
    // Process and SetTempo calls belong to running the block and not to the events sent, so they
    // are filtered out. Any other unexpected call would still break the comparison.
    for (const ProbeCall& c : s->calls())
        if (c.op != ProbeOp::Process && c.op != ProbeOp::SetTempo) got.push_back({c.op, c.value});
    const std::vector<std::pair<ProbeOp, double>> expected = {
        {ProbeOp::NoteOn, 1.0},     {ProbeOp::NoteOn, 0.0},   {ProbeOp::PitchBend, 1.0},
        {ProbeOp::PitchBend, -1.0}, {ProbeOp::ModWheel, 0.0},
    };
    EXPECT_EQ(got, expected);
}

// The graph is a bare wire from input to output, so what comes out is exactly the host's channel
// mapping. A wire carries nothing from block to block, which lets all cases share one harness.
TEST(ProcessChannels, HostChannelMapping) {
    EngineHarness h;
    h.start(ProjectBuilder().connect("in", "out"));
    const std::vector<float> l = {1, 2, 3, 4}, r = {10, 20, 30, 40};
    const float* stereo[2] = {l.data(), r.data()};
    const float* mono[1] = {l.data()};
    const float* leftOnly[2] = {l.data(), nullptr};
    const float* rightOnly[2] = {nullptr, r.data()};
    struct Case {
        const char* name;
        const float* const* in;
        int inCount;
        int outCount;
        std::vector<std::vector<float>> expected;  // per output channel
    };
    // Left and right are treated differently when null: a missing right channel copies the left,
    // but a missing left channel becomes silence and the right is kept. A single output gets the
    // mean of both, so the first frame is (1 + 10) / 2 = 5.5.
    const std::vector<Case> cases = {
        {"stereo through", stereo, 2, 2, {{1, 2, 3, 4}, {10, 20, 30, 40}}},
        {"mono input feeds both channels", mono, 1, 2, {{1, 2, 3, 4}, {1, 2, 3, 4}}},
        {"a null right channel repeats the left", leftOnly, 2, 2, {{1, 2, 3, 4}, {1, 2, 3, 4}}},
        {"a null left channel is silence", rightOnly, 2, 2, {{0, 0, 0, 0}, {10, 20, 30, 40}}},
        {"no input is silence", nullptr, 2, 2, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"zero input channels is silence", stereo, 0, 2, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"mono output is the average", stereo, 2, 1, {{5.5f, 11, 16.5f, 22}}},
        {"extra output channels are zero",
         stereo,
         2,
         4,
         {{1, 2, 3, 4}, {10, 20, 30, 40}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        // The -7 fill shows that every output channel is written in full, including the ones
        // expected to be zero.
        std::vector<std::vector<float>> out(c.outCount, std::vector<float>(4, -7.0f));
        std::vector<float*> ptrs;
        for (auto& ch : out) ptrs.push_back(ch.data());
        h.engine.process(c.in, c.inCount, ptrs.data(), c.outCount, 4, nullptr, 0, nullptr, 0);
        EXPECT_EQ(out, c.expected) << c.name;
    }
    // Null output entries are skipped; zero output channels write nothing.
    std::vector<float> right(4, -7.0f);
    float* partial[2] = {nullptr, right.data()};
    h.engine.process(stereo, 2, partial, 2, 4, nullptr, 0, nullptr, 0);
    EXPECT_EQ(right, (std::vector<float>{10, 20, 30, 40}));
    // With a count of zero the output pointer may itself be null. The check is that the call
    // returns without touching it.
    h.engine.process(stereo, 2, nullptr, 0, 4, nullptr, 0, nullptr, 0);
}

// A "sidechain" node wired straight to the output exposes how the host's sidechain buffers are
// mapped. The main input is absent, so whatever is heard came through the sidechain.
TEST(ProcessChannels, SidechainMapping) {
    EngineHarness h;
    h.start(ProjectBuilder().node("sc", "sidechain").connect("sc", "out"));
    const std::vector<float> l = {1, 2}, r = {3, 4};
    const float* stereo[2] = {l.data(), r.data()};
    const float* leftOnly[2] = {l.data(), nullptr};
    struct Case {
        const char* name;
        const float* const* sc;
        int count;
        std::vector<float> left, right;
    };
    // The channel count decides and not the pointers behind it: the mono case passes the same two
    // pointers with a count of 1, and the second one must be ignored.
    const std::vector<Case> cases = {
        {"stereo", stereo, 2, {1, 2}, {3, 4}},
        {"mono feeds both", stereo, 1, {1, 2}, {1, 2}},
        {"null right repeats left", leftOnly, 2, {1, 2}, {1, 2}},
        {"none is silence", nullptr, 2, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<float> outL(2, -1.0f), outR(2, -1.0f);
        float* outs[2] = {outL.data(), outR.data()};
        // The sidechain pointers and their count are the last two arguments of process, after the
        // events.
        h.engine.process(nullptr, 0, outs, 2, 2, nullptr, 0, c.sc, c.count);
        EXPECT_EQ(outL, c.left) << c.name;
        EXPECT_EQ(outR, c.right) << c.name;
    }
}

// The factor between output and input reveals which paths were added. A probe passes its input on
// unchanged, so each path through one counts as 1.
TEST(ProcessPorts, ConnectionsIntoOnePortAreSummedAndOutputsChosenByName) {
    struct Case {
        const char* name;
        Project project;
        float gain;  // output / input
    };
    // For the "multi" node the aux output carries twice the input and main carries it once, hence
    // 2 for aux alone and 1 + 2 = 3 for both. When only its side port is fed, the result is the
    // input once, so the port left open adds nothing.
    const std::vector<Case> cases = {
        {"two undelayed sources into the output",
         ProjectBuilder()
             .node("a", "probe")
             .node("b", "probe")
             .connect("in", "a")
             .connect("in", "b")
             .connect("a", "out")
             .connect("b", "out"),
         2.0f},
        {"three sources, one of them direct",
         ProjectBuilder()
             .node("a", "probe")
             .node("b", "probe")
             .connect("in", "a")
             .connect("in", "b")
             .connect("a", "out")
             .connect("b", "out")
             .connect("in", "out"),
         3.0f},
        {"second named output",
         ProjectBuilder().node("m", "multi").connect("in", "m").connect("m.aux", "out"), 2.0f},
        {"both outputs of one node",
         ProjectBuilder()
             .node("m", "multi")
             .connect("in", "m")
             .connect("m.main", "out")
             .connect("m.aux", "out"),
         3.0f},
        {"an unconnected port reads silence",
         ProjectBuilder().node("m", "multi").connect("in", "m.side").connect("m", "out"), 1.0f},
        {"nothing into the output", ProjectBuilder().node("a", "probe").connect("in", "a"), 0.0f},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        h.start(c.project);
        // Forty frames make a run of 32 and one of 8, so sums are checked across a run boundary.
        // The ramp on the left reveals a shifted frame, and the constant negative right reveals
        // swapped channels.
        StereoBlock in{std::vector<float>(40), std::vector<float>(40)};
        for (int i = 0; i < 40; ++i) {
            in.left[i] = 0.01f * static_cast<float>(i);
            in.right[i] = -0.5f;
        }
        const StereoBlock out = h.run(40, in);
        for (int i = 0; i < 40; ++i) {
            ASSERT_FLOAT_EQ(out.left[i], c.gain * in.left[i]) << c.name << " frame " << i;
            ASSERT_FLOAT_EQ(out.right[i], c.gain * in.right[i]) << c.name << " frame " << i;
        }
    }
}

// The values a probe's setting received, in order.
std::vector<float> settingValues(const testing::ProbeState& p, int index) {
    // The index is the position of the setting in the module. For the probe the tests use 0 for
    // level, 1 for mode and 2 for freq. The recorded double is narrowed back to float so that
    // values can be compared exactly.
    std::vector<float> values;
    for (const ProbeCall& c : p.callsOf(ProbeOp::SetParam))
        if (c.index == index) values.push_back(static_cast<float>(c.value));
    return values;
}

// A continuous setting receives one value per run while it moves, each a fixed fraction closer to
// the target, and is then set exactly to the target and left alone. The test recomputes the whole
// sequence and demands equality at each step.
TEST(ProcessSmoothing, ContinuousSettingFollowsTheOnePoleAndSnaps) {
    EngineHarness h;
    h.start(ProjectBuilder()
                .node("p", "probe", {}, {{"tag", "p"}})
                .connect("in", "p")
                .connect("p", "out")
                .control("lvl", 0, 1, 0, {target("p", "level", 0, 1)}));
    auto p = h.bank.find("p");
    p->clear();
    h.engine.setParameter(0, 1.0);
    // 400 runs are more than the movement needs, which leaves room at the end to see that no
    // further calls follow.
    h.run(32 * 400);
    const std::vector<float> got = settingValues(*p, 0);
    // The time constant of 20 ms is 960 frames at 48 kHz, so one run of 32 frames keeps exp(-32 /
    // 960), about 0.967, of the remaining distance. The first value after a jump from 0 to 1 is
    // therefore about 0.033.
    const float coef = static_cast<float>(std::exp(-32.0 / (0.02 * 48000.0)));
    EXPECT_NEAR(got.at(0), 1.0f - coef, 1e-7f) << "first sub-block";
    float expected = 0.0f;
    size_t k = 0;
    for (; k < got.size(); ++k) {
        // This is computed in float and in this form on purpose: ASSERT_EQ below allows no
        // rounding difference, so rearranging the expression could fail the test without any
        // change in the engine.
        const float x = 1.0f + (expected - 1.0f) * coef;
        // Without the snap the value would creep towards 1 and setParam would be called for far
        // longer. The distance falls below 0.00001 after about ln(100000) * 960 / 32 = 345 runs,
        // which is where the bounds of 300 and 400 come from.
        expected = std::fabs(x - 1.0f) <= 0.00001f ? 1.0f : x;
        ASSERT_EQ(got[k], expected) << "sub-block " << k;
        if (expected == 1.0f) break;
    }
    // k is the index of the value that reached the target, so any extra call after it makes the
    // recorded list longer than k + 1.
    EXPECT_EQ(k + 1, got.size()) << "no setParam after the snap";
    EXPECT_GT(got.size(), 300u);
    EXPECT_LT(got.size(), 400u);
}

// A stepped setting skips the smoothing: four runs yield a single call with the final value.
// Intermediate values would pass through modes that nobody selected.
TEST(ProcessSmoothing, SteppedSettingJumpsOnce) {
    EngineHarness h;
    h.start(ProjectBuilder()
                .node("p", "probe", {}, {{"tag", "p"}})
                .connect("in", "p")
                .connect("p", "out")
                .control("m", 0, 1, 0, {target("p", "mode", 0, 3)}));
    auto p = h.bank.find("p");
    p->clear();
    h.engine.setParameter(0, 0.7);  // 2.1 rounds to 2
    h.run(32 * 4);
    EXPECT_EQ(settingValues(*p, 1), std::vector<float>{2.0f});
}

// A control with labels takes whole positions, and modulation is added before rounding. The route
// adds 0.2 * 1.0 * 3 = 0.6 of the control's range, so the default 1 becomes 1.6 and is sent as 2.
TEST(ProcessModulation, LabelledControlMovesInWholeStepsWithoutSmoothing) {
    ParameterSpec sel;
    sel.id = "sel";
    sel.min = 0;
    sel.max = 3;
    sel.defaultValue = 1;
    sel.labels = {"a", "b", "c", "d"};
    sel.targets = {target("p", "mode", 0, 3)};
    EngineHarness h;
    h.start(ProjectBuilder()
                .node("p", "probe", {}, {{"tag", "p"}})
                .node("lfo", "mod", {}, {{"control", 0.2}})
                .connect("in", "p")
                .connect("p", "out")
                .control(sel)
                .modulate("lfo", "sel", 1.0));
    auto p = h.bank.find("p");
    p->clear();
    h.run(64);
    // Two values appear because a modulated setting is sent in each of the two runs, even when the
    // value has not changed.
    EXPECT_EQ(settingValues(*p, 1), (std::vector<float>{2.0f, 2.0f})) << "1 + 0.6 rounds to 2";
    p->clear();
    h.engine.setParameter(0, 0.0);
    h.run(32);
    // This tells a jump from a glide: a smoothed control would still stand near 0.97 after one
    // run, and 0.97 + 0.6 would round to 2 instead of 1.
    EXPECT_EQ(settingValues(*p, 1), std::vector<float>{1.0f}) << "0 + 0.6 at once";
}

// The control's own value is smoothed first and the modulation is added afterwards, unsmoothed. At
// rest this gives 0.5 + 0.5 * 0.5 = 0.75.
TEST(ProcessModulation, ControlRoutesSmoothThenAddTheRouteSum) {
    EngineHarness h;
    h.start(ProjectBuilder()
                .node("p", "probe", {}, {{"tag", "p"}})
                .node("lfo", "mod", {}, {{"control", 0.5}})
                .connect("in", "p")
                .connect("p", "out")
                .control("c", 0, 1, 0.5, {target("p", "level", 0, 1)})
                .modulate("lfo", "c", 0.5));
    auto p = h.bank.find("p");
    p->clear();
    h.run(32);
    EXPECT_FLOAT_EQ(settingValues(*p, 0).at(0), 0.75f);
    p->clear();
    h.engine.setParameter(0, 0.0);
    h.run(32);
    // The coefficient is narrowed to float before use to match the precision assumed in the
    // one-pole test. After one run the control has fallen from 0.5 to about 0.484, and the full
    // 0.25 of modulation brings the result to about 0.734.
    const double coef = static_cast<double>(static_cast<float>(std::exp(-32.0 / 960.0)));
    EXPECT_FLOAT_EQ(settingValues(*p, 0).at(0), static_cast<float>(0.5 * coef + 0.25));
}

// Routes aimed directly at a setting move it along its own scale and are applied anew in each run,
// so 96 frames give three values per setting.
TEST(ProcessModulation, SettingRoutesWorkOnTheSettingsScaleEverySubBlock) {
    EngineHarness h;
    h.start(ProjectBuilder()
                .node("p", "probe", {{"freq", 632.456}, {"mode", 1}}, {{"tag", "p"}})
                .node("lfo", "mod", {}, {{"control", 0.5}, {"tag", "lfo"}})
                .connect("in", "p")
                .connect("p", "out")
                .modulate("lfo", "p.freq", 0.5)
                .modulate("lfo", "p.mode", 0.8));
    auto p = h.bank.find("p");
    p->clear();
    h.run(96);
    const std::vector<float> freq = settingValues(*p, 2);
    ASSERT_EQ(freq.size(), 3u);
    // The modulator gives 0.5 and the route halves it, which adds a quarter of the travel. On a
    // log scale that is a constant factor: 3556.6 / 632.456 is about 5.62, the fourth root of
    // 1000.
    for (float f : freq) EXPECT_NEAR(f, 3556.6, 0.5) << "log scale: 0.5 + 0.25 of the travel";
    // The stepped setting moves by 0.5 * 0.8 = 0.4 of a range of 3, so 1 + 1.2 = 2.2 is sent as 2.
    EXPECT_EQ(settingValues(*p, 1), (std::vector<float>{2.0f, 2.0f, 2.0f}))
        << "stepped: 1 + 0.4 of 3 rounds to 2";
    // A modulator whose control value is not a number moves nothing.
    h.bank.find("lfo")->control = kNaNf;
    p->clear();
    h.run(32);
    // The settings are still sent, now at their unmodulated values. They neither keep the last
    // modulated value nor become NaN.
    EXPECT_NEAR(settingValues(*p, 2).at(0), 632.456, 0.01);
    EXPECT_EQ(settingValues(*p, 1).at(0), 1.0f);
}

// Peak meters keep the largest magnitude across blocks until someone reads them, so a slow reader
// misses nothing. Meters published by a module show its latest value and can be read repeatedly.
TEST(ProcessMeters, PeaksAreHeldUntilReadAndPlainMetersAreNot) {
    EngineHarness h;
    h.start(ProjectBuilder()
                .node("m", "metered", {}, {{"tag", "m"}})
                .connect("in", "m")
                .connect("m", "out"));
    h.bank.find("m")->meters[0] = 0.7f;
    h.run(32, {std::vector<float>(32, 0.5f), std::vector<float>(32, -0.25f)});
    // The second block is quieter, so a peak that followed only the latest block would read 0.2
    // here instead of 0.5.
    h.run(32, {std::vector<float>(32, 0.2f), std::vector<float>(32, 0.1f)});
    const int peak = h.engine.meterSlot("out.peak");
    EXPECT_EQ(h.engine.readMeter(peak), 0.5f);
    EXPECT_EQ(h.engine.readMeter(peak), 0.0f) << "read and reset";
    EXPECT_EQ(h.engine.readMeter(h.engine.meterSlot("in.peakR")), 0.25f);
    // out.peak has just been read and reset, yet out.peakL still holds its value: reading one peak
    // does not clear its neighbours.
    EXPECT_EQ(h.engine.readMeter(h.engine.meterSlot("out.peakL")), 0.5f);
    const int level = h.engine.meterSlot("m.level");
    EXPECT_EQ(h.engine.readMeter(level), 0.7f);
    EXPECT_EQ(h.engine.readMeter(level), 0.7f) << "a plain meter is not reset";
    // Slots run from 0 to 255. Numbers outside that range, including the -1 returned for an
    // unknown name, read as 0, so a caller can pass on a failed lookup unchecked.
    EXPECT_EQ(h.engine.readMeter(256), 0.0f);
    EXPECT_EQ(h.engine.readMeter(-1), 0.0f);
    EXPECT_EQ(h.engine.meterSlot("nope"), -1);
    // A reload without the node hides its meter; the name keeps its slot.
    h.engine.load(ProjectBuilder().connect("in", "out"));
    EXPECT_EQ(h.engine.meterSlot("m.level"), -1);
    // meterSlot finds names of the current graph, while meterSlotFor also finds a hidden name and
    // returns its old slot. The true passed here differs from how the meter was first registered,
    // and the two-step check shows that this later request changes nothing.
    EXPECT_EQ(h.engine.meterSlotFor("m.level", true), level);
    EXPECT_EQ(h.engine.readMeter(level), 0.7f) << "first mode kept: still plain";
}

// The peaks cover every frame of the block, whichever run holds the largest
// sample and whatever channels the host hands over, whether the output node
// copies a wire from the input or a module's run writes the host output; host
// input that is not a finite number counts as the silence the graph receives.
TEST(ProcessMeters, PeaksCoverTheWholeBlockForEveryHostLayout) {
    constexpr int kFrames = 70;  // runs of 32, 32 and 6
    // The background levels are far below the planted samples, so the expected peaks of 0.75 and
    // 0.5 can come only from those frames. Had the infinities not been replaced, they would win
    // every maximum.
    std::vector<float> l(kFrames, 0.125f), r(kFrames, -0.0625f);
    l[69] = -0.75f;  // the last frame of the short last run
    r[33] = 0.5f;    // the second frame of the second run
    l[10] = kInff;
    r[40] = -kInff;
    l[11] = r[41] = kNaNf;
    struct Case {
        const char* name;
        int outputs;      // host output channels
        bool nullLeft;    // output channel 0 is null
        bool sameBuffer;  // both output channels point at one buffer
        int inputs;       // host input channels (1: mono, the left feeds both)
    };
    const Case cases[] = {
        {"stereo", 2, false, false, 2},          {"mono output", 1, false, false, 2},
        {"four outputs", 4, false, false, 2},    {"no output", 0, false, false, 2},
        {"null left output", 2, true, false, 2}, {"one buffer for both", 2, false, true, 2},
        {"mono input", 2, false, false, 1},
    };
    // The gain module is set to 0 dB and passes samples unchanged, so both graph shapes must give
    // identical peaks although the host output is written in different ways.
    for (const bool throughModule : {false, true})
        for (const Case& c : cases) {
            EngineHarness h;
            if (throughModule)
                h.start(ProjectBuilder()
                            .node("g", "gain", {{"gain", 0.0}})
                            .connect("in", "g")
                            .connect("g", "out"));
            else
                h.start(ProjectBuilder().connect("in", "out"));
            std::vector<std::vector<float>> out(4, std::vector<float>(kFrames, 0.0f));
            float* outs[4] = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};
            if (c.nullLeft) outs[0] = nullptr;
            // Both channels now overwrite the same memory. The peaks must still be reported
            // separately, so they cannot be taken from the finished host buffers.
            if (c.sameBuffer) outs[1] = outs[0];
            const float* ins[2] = {l.data(), r.data()};
            h.engine.process(ins, c.inputs, outs, c.outputs, kFrames, nullptr, 0, nullptr, 0);
            // With mono input the right channel repeats the left, so its peak becomes 0.75 as
            // well.
            const float right = c.inputs == 1 ? 0.75f : 0.5f;
            // Reading a peak resets it, so each name is read just once per case.
            auto read = [&](const char* name) {
                return h.engine.readMeter(h.engine.meterSlot(name));
            };
            const std::string name = std::string(c.name) + (throughModule ? ", gain" : ", wire");
            EXPECT_EQ(read("in.peakL"), 0.75f) << name;
            EXPECT_EQ(read("in.peakR"), right) << name;
            EXPECT_EQ(read("in.peak"), 0.75f) << name;
            EXPECT_EQ(read("out.peakL"), 0.75f) << name;
            EXPECT_EQ(read("out.peakR"), right) << name;
            EXPECT_EQ(read("out.peak"), 0.75f) << name;
        }
}

// Writes the samples of one stereo signal, run after run, whatever its input.
class Pattern final : public Module {
public:
    // The signal is borrowed and not copied. It has to outlive the module, and it may still be
    // filled in up to the first process call.
    explicit Pattern(const StereoBlock* signal) : signal_(signal) {}
    void prepare(double, int) override {}
    void setParam(int, float) override {}
    // Each run continues where the previous one stopped, and no end is checked: the frames
    // requested over the module's life must not exceed the length of the signal.
    void process(const PortInputs&, float* const* out, int frames) override {
        std::copy_n(signal_->left.begin() + at_, frames, out[0]);
        std::copy_n(signal_->right.begin() + at_, frames, out[1]);
        at_ += frames;
    }

private:
    const StereoBlock* signal_;
    long at_ = 0;
};

// The largest absolute sample that is a number.
float plainPeak(const std::vector<float>& x) {
    // A comparison with NaN is false, so NaN samples drop out by themselves, while an infinity
    // beats any finite value. An empty vector gives 0.
    float m = 0.0f;
    for (const float v : x)
        if (std::fabs(v) > m) m = std::fabs(v);
    return m;
}

// A module that writes the host output itself may write samples that are not
// finite numbers: the output peaks count infinities and skip NaN, and finite
// samples whose magnitudes add up past the largest float count as they are.
TEST(ProcessMeters, OutputPeaksOfAModuleWritingTheHostOutputSkipOnlyNaN) {
    constexpr float kHuge = std::numeric_limits<float>::max();
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> left, right;  // (frame, sample) over a ramp
    };
    // The planted frames fall in different runs, for example 37 in the second and 69 in the short
    // last one. The huge samples sit next to each other, so adding up magnitudes would overflow to
    // infinity although the right answer is the largest float itself.
    const Case cases[] = {
        {"finite", {{37, -0.75f}}, {{69, 0.5f}}},
        {"NaN", {{5, kNaNf}, {36, -0.75f}}, {{69, -kNaNf}}},
        {"infinity", {{66, -kInff}}, {{1, kInff}, {2, kNaNf}}},
        {"sum past the largest float", {{8, kHuge}, {9, -kHuge}, {10, kHuge}}, {}},
    };
    constexpr int kFrames = 70;  // runs of 32, 32 and 6
    for (const Case& c : cases) {
        StereoBlock signal{std::vector<float>(kFrames), std::vector<float>(kFrames)};
        // The background stays within 0.25. It provides the expected peak where a channel holds no
        // other countable sample, such as the right channel of the NaN case.
        for (int i = 0; i < kFrames; ++i)
            signal.left[i] = signal.right[i] = 0.25f * std::sin(0.3f * static_cast<float>(i));
        for (const auto& [at, x] : c.left) signal.left[at] = x;
        for (const auto& [at, x] : c.right) signal.right[at] = x;
        ModuleType pattern;
        pattern.name = "pattern";
        // The factory captures the signal by reference. Signal and module type are declared before
        // the engine, so they are destroyed after it and stay valid for as long as the engine can
        // use them.
        pattern.create = [&] { return std::make_unique<Pattern>(&signal); };
        Engine engine(
            [&](const std::string& name) { return name == "pattern" ? &pattern : nullptr; });
        engine.load(ProjectBuilder().node("p", "pattern").connect("in", "p").connect("p", "out"));
        engine.prepare(48000.0);
        std::vector<float> l(kFrames), r(kFrames);
        float* outs[2] = {l.data(), r.data()};
        engine.process(nullptr, 0, outs, 2, kFrames, nullptr, 0, nullptr, 0);
        for (int i = 0; i < kFrames; ++i) {
            // Comparing bits lets NaN samples match and also checks that their sign and payload
            // came through, which proves the engine did not alter the module's output.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(l[i]),
                      std::bit_cast<std::uint32_t>(signal.left[i]))
                << c.name << ": the module wrote the host output, frame " << i;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(r[i]),
                      std::bit_cast<std::uint32_t>(signal.right[i]))
                << c.name << ": the module wrote the host output, frame " << i;
        }
        const float left = plainPeak(signal.left), right = plainPeak(signal.right);
        EXPECT_EQ(engine.readMeter(engine.meterSlot("out.peakL")), left) << c.name;
        EXPECT_EQ(engine.readMeter(engine.meterSlot("out.peakR")), right) << c.name;
        EXPECT_EQ(engine.readMeter(engine.meterSlot("out.peak")), std::max(left, right)) << c.name;
    }
}

// Long host blocks enter the graph in spans of many runs: every frame arrives
// once and in place, also where the host hands the same buffers in and out, and
// samples that are not finite numbers read as +0 on either side of a span's end;
// whether the output node sums two paths, or a chain's last run writes the host
// output, or a run that reads the host input does.
TEST(ProcessInput, LongBlocksReachTheGraphFrameForFrame) {
    struct Graph {
        const char* name;
        Project project;
    };
    // The graphs reach a factor of 2 in different ways: a direct path plus one at 0 dB, a 0 dB
    // stage followed by a doubling one, and a single doubling stage. One expectation therefore
    // serves them all.
    const Graph graphs[] = {
        {"summed", ProjectBuilder()
                       .node("g", "gain", {{"gain", 0.0}})
                       .connect("in", "g")
                       .connect("g", "out")
                       .connect("in", "out")},
        {"chain", ProjectBuilder()
                      .node("a", "gain", {{"gain", 0.0}})
                      .node("g", "gain", {{"gain", 6.0206}})
                      .connect("in", "a")
                      .connect("a", "g")
                      .connect("g", "out")},
        {"one module", ProjectBuilder()
                           .node("g", "gain", {{"gain", 6.0206}})
                           .connect("in", "g")
                           .connect("g", "out")},
    };
    for (const Graph& graph : graphs)
        for (const int frames : {1, 31, 1024, 1025, 2500}) {
            for (const int variant : {0, 1, 2}) {
                // Separate buffers, in place, and in place with only finite samples.
                const bool inPlace = variant > 0;
                const bool poisoned = variant < 2;
                std::vector<float> l(static_cast<size_t>(frames)), r(l.size());
                for (int i = 0; i < frames; ++i) {
                    // The two patterns repeat after 1000 and 777 frames. Neither period divides
                    // 1024, so a stretch of frames delivered 1024 places off would not match by
                    // accident.
                    l[static_cast<size_t>(i)] = 0.001f * static_cast<float>(i % 1000) - 0.5f;
                    r[static_cast<size_t>(i)] = -0.0005f * static_cast<float>(i % 777);
                }
                // The expectation is copied before processing, because in the in-place variants
                // the input buffers are overwritten by the output.
                std::vector<float> wantL = l, wantR = r;
                // The bad samples sit at the first frame, on both sides of frame 1024, just before
                // 2048 and at the very end. Odd positions get NaN on the left and infinity on the
                // right; even ones get minus infinity and NaN. Positions beyond a short block are
                // skipped.
                for (const int at : {0, 1023, 1024, 2047, 2499}) {
                    if (at >= frames || !poisoned) continue;
                    l[static_cast<size_t>(at)] = at % 2 ? kNaNf : -kInff;
                    r[static_cast<size_t>(at)] = at % 2 ? kInff : kNaNf;
                    wantL[static_cast<size_t>(at)] = wantR[static_cast<size_t>(at)] = 0.0f;
                }
                EngineHarness h;
                h.start(graph.project);
                std::vector<float> outL(l.size(), 7.0f), outR(r.size(), 7.0f);
                // For the in-place variants these are the same pointers as the inputs, so each
                // sample must be read before its place is written.
                float* outs[2] = {inPlace ? l.data() : outL.data(),
                                  inPlace ? r.data() : outR.data()};
                const float* ins[2] = {l.data(), r.data()};
                h.engine.process(ins, 2, outs, 2, frames, nullptr, 0, nullptr, 0);
                const std::string name = std::string(graph.name) + ", " + std::to_string(frames) +
                                         (inPlace ? " in place" : "") +
                                         (poisoned ? "" : ", finite");
                for (int i = 0; i < frames; ++i) {
                    const size_t k = static_cast<size_t>(i);
                    // Every graph doubles the input (two paths of it, or +6.0206 dB).
                    ASSERT_NEAR(outs[0][k], 2.0f * wantL[k], 1e-6f) << name << ", left " << i;
                    ASSERT_NEAR(outs[1][k], 2.0f * wantR[k], 1e-6f) << name << ", right " << i;
                }
            }
        }
}

// A host may hand its input buffers back as outputs with the channels crossed.
// A module that writes its left output before it reads its right input then
// must not write the host buffers itself: the output is that of separate buffers.
TEST(ProcessInput, CrossedInPlaceBuffersKeepBothChannels) {
    constexpr int kFrames = 100;
    // The first index is false for separate and true for crossed buffers, the second is the
    // channel.
    std::vector<float> outs[2][2];  // separate buffers, then crossed: left, right
    for (const bool crossed : {false, true}) {
        std::vector<float> l(kFrames), r(kFrames);
        for (int i = 0; i < kFrames; ++i) {
            // The two channels carry clearly different signals, so reading one in place of the
            // other changes the result.
            l[static_cast<size_t>(i)] = 0.25f + 0.001f * static_cast<float>(i);
            r[static_cast<size_t>(i)] = -0.5f + 0.002f * static_cast<float>(i % 7);
        }
        EngineHarness h;
        h.start(ProjectBuilder().node("f", "filter", {}).connect("in", "f").connect("f", "out"));
        std::vector<float> outL(kFrames, 7.0f), outR(kFrames, 7.0f);
        const float* ins[2] = {l.data(), r.data()};
        // When crossed, the left output lands in the right input's buffer and the other way round.
        // Writing the first left samples there directly would destroy right input that has not
        // been read yet.
        float* host[2] = {crossed ? r.data() : outL.data(), crossed ? l.data() : outR.data()};
        h.engine.process(ins, 2, host, 2, kFrames, nullptr, 0, nullptr, 0);
        // The result is copied out inside the loop because the host buffers end with this
        // iteration.
        for (int c = 0; c < 2; ++c) outs[crossed][c].assign(host[c], host[c] + kFrames);
    }
    // This guards the two checks below: if left and right rendered alike, a mix-up of channels
    // would go unnoticed.
    EXPECT_NE(outs[0][0], outs[0][1]);
    EXPECT_EQ(outs[1][0], outs[0][0]);
    EXPECT_EQ(outs[1][1], outs[0][1]);
}

// Finite samples pass unchanged however large: a block of the largest floats
// on both channels, whose magnitudes add up past the float range.
TEST(ProcessInput, TheLargestFiniteSamplesPassUnchanged) {
    constexpr int kFrames = 64;
    // Any gain even slightly above 1 would turn these samples into infinity, so the 0 dB setting
    // must act as exactly 1. A test for bad input that adds up magnitudes would also reject them
    // wrongly.
    const float big = std::numeric_limits<float>::max();
    std::vector<float> l(kFrames, big), r(kFrames, -big);
    EngineHarness h;
    h.start(
        ProjectBuilder().node("g", "gain", {{"gain", 0.0}}).connect("in", "g").connect("g", "out"));
    std::vector<float> outL(kFrames, 7.0f), outR(kFrames, 7.0f);
    const float* ins[2] = {l.data(), r.data()};
    float* outs[2] = {outL.data(), outR.data()};
    h.engine.process(ins, 2, outs, 2, kFrames, nullptr, 0, nullptr, 0);
    EXPECT_EQ(outL, l);
    EXPECT_EQ(outR, r);
    // The peak meters must report the largest float itself and not an overflowed sum.
    EXPECT_EQ(h.engine.readMeter(h.engine.meterSlot("in.peak")), big);
    EXPECT_EQ(h.engine.readMeter(h.engine.meterSlot("out.peakR")), big);
}

// Slots are handed out in order from 0, and once 256 names are registered a new one gets -1. A
// known name still finds its slot in the full table: m7 was registered with false, as 7 is odd,
// and asking with true still returns 7.
TEST(ProcessMeters, TheTwoHundredFiftySeventhNameGetsNoSlot) {
    Engine engine;
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(engine.meterSlotFor("m" + std::to_string(i), i % 2 == 0), i);
    EXPECT_EQ(engine.meterSlotFor("one.more", false), -1);
    EXPECT_EQ(engine.meterSlotFor("m7", true), 7);
}

#if defined(__x86_64__) || defined(__i386__)
// Checks, inside process, that denormal results and inputs read as zero.
class DenormalCheck final : public Module {
public:
    // The flag belongs to the test. The module writes its verdict there because the values must be
    // computed while the engine's processing mode is in force.
    explicit DenormalCheck(bool* flushed) : flushed_(flushed) {}
    void prepare(double, int) override {}
    void setParam(int, float) override {}
    void process(const PortInputs&, float* const* out, int frames) override {
        // Volatile keeps the compiler from working out the results in advance, where the
        // processor's floating-point mode would have no influence.
        volatile float tiny = 1e-30f;
        volatile float denormal = 1e-40f;
        // Both factors are normal numbers, but their product of about 1e-40 lies below the
        // smallest normal float of about 1.2e-38. It becomes zero only if denormal results are
        // flushed.
        const float product = tiny * 1e-10f;
        // Here the operand itself is denormal, which tests the separate mode bit that makes
        // denormal inputs read as zero.
        const float input = denormal * 1.0f;
        *flushed_ = product == 0.0f && input == 0.0f;
        for (int c = 0; c < 2; ++c) std::fill(out[c], out[c] + frames, 0.0f);
    }

private:
    bool* flushed_;
};

TEST(ProcessFloatingPoint, DenormalsAreFlushedDuringProcessAndTheStateRestored) {
    bool flushed = false;
    ModuleType check;
    check.name = "check";
    check.create = [&] { return std::make_unique<DenormalCheck>(&flushed); };
    Engine engine([&](const std::string& name) { return name == "check" ? &check : nullptr; });
    engine.load(ProjectBuilder().node("c", "check").connect("in", "c").connect("c", "out"));
    engine.prepare(48000.0);
    const unsigned before = _mm_getcsr();
    // The mask covers the flush-to-zero and denormals-are-zero bits of the x86 control register.
    // If either were already set, the test would pass without the engine doing anything.
    ASSERT_EQ(before & 0x8040u, 0u) << "the test starts without flushing";
    float l[8], r[8];
    float* outs[2] = {l, r};
    engine.process(nullptr, 0, outs, 2, 8, nullptr, 0, nullptr, 0);
    EXPECT_TRUE(flushed);
    // The whole register is compared, including its sticky exception flags, so it has to be put
    // back as it was and not merely have the two mode bits cleared.
    EXPECT_EQ(_mm_getcsr(), before);
}
#endif

// A module that throws while the engine processes: the exception reaches the
// caller with the floating-point state restored, and the engine runs on.
TEST(ProcessFaults, AnExceptionFromAModulePassesOutAndTheEngineRunsOn) {
    struct Case {
        const char* name;
        const char* tag;
        ProbeOp op;
        bool queuedNote;  // the note travels through sendEvent, else with the block
    };
    // The cases throw from different stages of a block: during the run itself, while a moved
    // control is being applied, and while a note is delivered, either from the block's own events
    // or from the queue.
    const Case cases[] = {
        {"process", "p", ProbeOp::Process, false},
        {"setParam of a moved control", "p", ProbeOp::SetParam, false},
        {"noteOn in the block", "s", ProbeOp::NoteOn, false},
        {"noteOn queued by sendEvent", "s", ProbeOp::NoteOn, true},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        h.start(ProjectBuilder()
                    .node("p", "probe", {}, {{"tag", "p"}})
                    .node("s", "inst", {}, {{"tag", "s"}})
                    .connect("in", "p")
                    .connect("p", "out")
                    .connect("s", "out")
                    .control("lvl", 0, 1, 0, {target("p", "level", 0, 1)}));
        auto probe = h.bank.find(c.tag);
        // The probe throws when it receives the operation whose number is stored here. The value
        // -1 further down matches none and turns this off.
        probe->throwOn = static_cast<int>(c.op);
        // Moving the control makes the engine call setParam during the next block, which the
        // second case needs in order to throw at all.
        h.engine.setParameter(0, 1.0);
        std::vector<NoteEvent> events;
        if (c.queuedNote)
            h.engine.sendEvent(noteOn(60, 1.0f));
        else if (c.op == ProbeOp::NoteOn)
            events.push_back(noteOn(60, 1.0f));
#if defined(__x86_64__) || defined(__i386__)
        // The register is read as the last step before the block, so that it reflects the state
        // the engine finds on entry.
        const unsigned csr = _mm_getcsr();
#endif
        EXPECT_THROW(h.run(64, {}, events), std::runtime_error) << c.name;
#if defined(__x86_64__) || defined(__i386__)
        EXPECT_EQ(_mm_getcsr(), csr) << c.name << ": floating-point state restored";
#endif
        probe->throwOn = -1;
        const StereoBlock in{std::vector<float>(64, 0.25f), std::vector<float>(64, -0.25f)};
        StereoBlock out;
        ASSERT_NO_THROW(out = h.run(64, in)) << c.name;
        // The probe passes its input through and the instrument adds nothing audible, so the last
        // frame equals the input if the graph is still complete after the exception.
        EXPECT_EQ(out.left.back(), 0.25f) << c.name << ": the graph runs on";
        EXPECT_EQ(out.right.back(), -0.25f) << c.name;
        // The count covers both blocks. The call that threw was recorded once, and the second
        // block must not deliver the note again.
        if (c.op == ProbeOp::NoteOn)
            EXPECT_EQ(probe->count(ProbeOp::NoteOn), 1u) << c.name << ": not delivered again";
    }
}

// Settings move at one speed whatever block lengths the host uses: the value a
// setting has reached after t frames is the same for host blocks of 1, 7, 32
// and 256 frames, for a control that jumps and for one that routes modulate.
TEST(ProcessSmoothing, SettingsMoveAtOneSpeedWhateverTheHostBlockLength) {
    constexpr int kCheckpoint = 1792;  // a multiple of 1, 7, 32 and 256 frames
    // The modulator's value is 0, so it adds nothing to the expected value. It merely sends the
    // control down the code path for modulated controls.
    for (const bool modulated : {false, true}) {
        for (const int block : {1, 7, 32, 256}) {
            ProjectBuilder project;
            project.node("p", "probe", {}, {{"tag", "p"}})
                .node("lfo", "mod", {}, {{"control", 0.0}})
                .connect("in", "p")
                .connect("p", "out")
                .control("lvl", 0, 1, 0, {target("p", "level", 0, 1)});
            if (modulated) project.modulate("lfo", "lvl", 0.5);
            EngineHarness h(1 << 16);
            h.start(project);
            auto p = h.bank.find("p");
            h.run(64);
            h.engine.setParameter(0, 1.0);
            // Five checkpoints cover 8960 frames. The snap to the target comes only after about
            // 11050 frames, so the setting is still moving at each checkpoint and the recorded
            // list cannot be empty.
            for (int k = 1; k <= 5; ++k) {
                p->clear();
                for (int done = 0; done < kCheckpoint; done += block) h.run(block);
                const std::vector<float> got = settingValues(*p, 0);
                ASSERT_FALSE(got.empty()) << "block " << block << ", checkpoint " << k;
                // The one-pole with its 20 ms time constant, 960 frames at 48 kHz.
                const double expected = 1.0 - std::exp(-k * kCheckpoint / 960.0);
                EXPECT_NEAR(got.back(), expected, 1e-4)
                    << (modulated ? "modulated" : "stepped") << " control, blocks of " << block
                    << ", after " << k * kCheckpoint << " frames";
            }
        }
    }
}

// What the engine renders through a real module does not depend on the host's
// block length either: the gain module ramps linearly within each run, so runs
// of 1 and of 32 frames differ only by that ramp's fit to the smoothing curve.
TEST(ProcessSmoothing, ARenderIsTheSameForEveryHostBlockLength) {
    // The length is about 17 time constants, long enough for the step to finish within the render.
    constexpr int kFrames = 16384;
    for (const bool modulated : {false, true}) {
        std::vector<StereoBlock> renders;
        // The length of 32 comes first because renders[0] serves as the reference for the others.
        for (const int block : {32, 1, 7, 256}) {
            ProjectBuilder project;
            project.node("g", "gain")
                .node("lfo", "mod", {}, {{"control", 0.0}})
                .connect("in", "g")
                .connect("g", "out")
                .control("vol", -60, 0, -60, {target("g", "gain", -60, 0)});
            if (modulated) project.modulate("lfo", "vol", 0.5);
            EngineHarness h;
            h.start(project);
            // A constant input of 1 makes the output equal to the gain, so comparing renders
            // compares the gain curves directly.
            const StereoBlock one{std::vector<float>(kFrames, 1.0f),
                                  std::vector<float>(kFrames, 1.0f)};
            // This lets the gain settle at -60 dB, with the same block length in each case, so
            // that the renders start their step from the same state.
            h.render(256, 32, one);
            h.engine.setParameter(0, 0.0);
            renders.push_back(h.render(kFrames, block, one));
        }
        const StereoBlock& reference = renders[0];
        // Without this check, renders that all stayed at the starting gain would agree with each
        // other and pass.
        ASSERT_NEAR(reference.left[kFrames - 1], 1.0f, 1e-3f) << "the step is complete";
        for (size_t r = 1; r < renders.size(); ++r) {
            float worst = 0.0f;
            for (int i = 0; i < kFrames; ++i)
                worst = std::max(worst, std::fabs(renders[r].left[i] - reference.left[i]));
            EXPECT_LT(worst, 1e-4f)
                << (modulated ? "modulated" : "stepped") << " control, render " << r;
        }
    }
}

// Host audio that is not a finite number reaches no module: every module type
// renders a block holding NaN and infinity exactly as it renders zeros there.
TEST(ProcessInput, NonFiniteHostSamplesReadAsZero) {
    struct Case {
        const char* name;
        ProjectBuilder project;
    };
    std::vector<Case> cases;
    for (const char* type : {"filter", "compressor", "saturator", "reverb", "delay", "width"}) {
        ProjectBuilder b;
        b.node("m", type).connect("in", "m").connect("m", "out");
        cases.push_back({type, b});
    }
    {
        // This case routes the bad samples through the compressor's sidechain port as well. The
        // low threshold keeps the compressor working on a signal of this level, so a disturbed
        // detector would be heard in the output.
        ProjectBuilder b;
        b.node("sc", "sidechain")
            .node("m", "compressor", {{"threshold", -40}})
            .connect("in", "m")
            .connect("sc", "m.sc")
            .connect("m", "out");
        cases.push_back({"compressor through its sidechain", b});
    }
    {
        // Here the input also steers the gain through a follower. A bad sample taken in by the
        // follower would show up as a wrong gain, even with a clean audio path.
        ProjectBuilder b;
        b.node("f", "modulator", {{"kind", "follower"}})
            .node("g", "gain", {{"gain", -30}})
            .connect("in", "f")
            .connect("in", "g")
            .connect("g", "out")
            .modulate("f", "g.gain", 1.0);
        cases.push_back({"the modulator's follower", b});
    }
    constexpr int kFrames = 4096;
    StereoBlock clean{std::vector<float>(kFrames), std::vector<float>(kFrames)};
    for (int i = 0; i < kFrames; ++i) {
        clean.left[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
        clean.right[i] = 0.5f * std::cos(0.031f * static_cast<float>(i));
    }
    StereoBlock poisoned = clean;
    // Left is affected at frames 3, 40 and 41 and right at 4, 41 and 42, so there are frames with
    // one bad channel and one with both. The clean copy gets zeros in exactly these places, which
    // makes it the expected input.
    for (const int at : {3, 40, 41}) {
        clean.left[at] = clean.right[at + 1] = 0.0f;
        poisoned.left[at] = kNaNf;
        poisoned.right[at + 1] = at == 3 ? kInff : -kInff;
    }
    for (const Case& c : cases) {
        StereoBlock outs[2];
        for (int k = 0; k < 2; ++k) {
            EngineHarness h;
            h.start(c.project);
            const StereoBlock& in = k == 0 ? clean : poisoned;
            // The same block is also passed as the sidechain, so the case with a sidechain node
            // receives the bad samples on both host inputs.
            outs[k] = h.render(kFrames, 256, in, &in);
        }
        for (int i = 0; i < kFrames; ++i) {
            // Equality alone would accept two renders that hold the same infinity, so finiteness
            // is checked separately, and this also names the first bad frame.
            ASSERT_TRUE(std::isfinite(outs[1].left[i]) && std::isfinite(outs[1].right[i]))
                << c.name << ", frame " << i;
        }
        // The match must be exact over the whole render. Filters, delays and reverbs carry earlier
        // samples forward, so one bad sample that slipped in could still show long after its own
        // frame.
        EXPECT_EQ(outs[1].left, outs[0].left) << c.name;
        EXPECT_EQ(outs[1].right, outs[0].right) << c.name;
    }
}

}  // namespace
}  // namespace orvane
