// Engine state, loading and control: load transactions, value carry-over,
// graph hand-over and retirement, node-setting changes, the event ring,
// tempo, reset and the control values.
#include "engine/core/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/testing/engine_harness.h"
#include "engine/testing/project_builder.h"

namespace orvane {
namespace {

using testing::EngineHarness;
using testing::ProbeOp;
using testing::ProjectBuilder;
using testing::target;

// Non-finite inputs for the rate, control, setting, tempo and transport tests, where each must be
// refused or leave the stored value as it was.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// in -> p (tagged) -> out, with `controls` controls "c0", "c1", ... of range
// 0..10; the first drives p.level.
Project probeProject(const std::string& tag, int controls = 1) {
    // The tag names this graph's module in the bank, so a test that loads several projects can
    // tell their modules apart although the node id is "p" in each.
    ProjectBuilder b;
    b.node("p", "probe", {}, {{"tag", tag}}).connect("in", "p").connect("p", "out");
    // Controls after c0 have no targets, so a test can reach or pass the 512 limit without adding
    // nodes or bindings.
    for (int i = 0; i < controls; ++i)
        b.control("c" + std::to_string(i), 0, 10, 1,
                  i == 0 ? std::vector<ParamTarget>{target("p", "level", 0, 1)}
                         : std::vector<ParamTarget>{});
    return b.project();
}

TEST(EngineLoad, FiveHundredTwelveControlsLoadAndOneMoreFails) {
    EngineHarness h;
    h.start(probeProject("ok", 512));
    h.engine.setParameter(0, 7.0);
    h.engine.setParameter(511, 3.0);
    h.run(32);
    // Taken before the bad load: an unchanged count afterwards shows that the limit is checked
    // before any module is built.
    const int created = h.bank.created();
    try {
        h.engine.load(probeProject("bad", 513));
        FAIL() << "513 controls loaded";
    } catch (const ProjectError& e) {
        EXPECT_STREQ(e.what(), "$.parameters: too many parameters (max 512)");
    }
    EXPECT_EQ(h.bank.created(), created) << "nothing was compiled";
    EXPECT_EQ(h.engine.parameter(0), 7.0);
    EXPECT_EQ(h.engine.parameter(511), 3.0);
    EXPECT_EQ(h.engine.parameters().size(), 512u);
    const auto ok = h.bank.find("ok");
    // 32 frames are exactly one run (kMaxRun), so one more process call must add exactly one
    // Process call to a graph that is still installed.
    const size_t runs = ok->count(ProbeOp::Process);
    h.run(32);
    EXPECT_EQ(ok->count(ProbeOp::Process), runs + 1) << "the previous graph still runs";
}

TEST(EngineLoad, ReloadKeepsValuesByIdClampsThemAndDefaultsNewIds) {
    EngineHarness h;
    h.start(ProjectBuilder().connect("in", "out").control("a", 0, 10, 1).control("b", 0, 10, 2));
    // Both values differ from the defaults 1 and 2, so a value carried over by id can't be
    // mistaken for a default or for one kept by index.
    h.engine.setParameter(0, 9.0);
    h.engine.setParameter(1, 6.0);
    h.engine.load(ProjectBuilder()
                      .connect("in", "out")
                      .control("new", 0, 1, 0.5)
                      .control("a", 0, 5, 0)    // range shrank: 9 clamps to 5
                      .control("b", -1, 10, 0)  // moved from index 1 to 2
    );
    // Index 0 held 9 for "a" before the reload. The new id there takes its own default 0.5, while
    // b's 6 follows its id to index 2 and fits -1..10 unchanged.
    EXPECT_EQ(h.engine.parameter(0), 0.5);
    EXPECT_EQ(h.engine.parameter(1), 5.0);
    EXPECT_EQ(h.engine.parameter(2), 6.0);
    EXPECT_EQ(h.engine.parameterIndex("b"), 2);
    EXPECT_EQ(h.engine.parameterIndex("B"), -1);
}

TEST(EngineLoad, FailedCompileLeavesEverythingAsItWas) {
    EngineHarness h;
    h.start(ProjectBuilder()
                .node("m", "metered", {}, {{"tag", "old"}})
                .connect("in", "m")
                .connect("m", "out")
                .control("a", 0, 10, 1)
                .control("b", 0, 10, 2));
    h.engine.setParameter(0, 4.0);
    h.engine.setParameter(1, 5.0);
    h.engine.setParameter(2, 6.0);  // beyond the project's controls
    const auto oldProject = h.engine.project();
    // Each of the three indices would show a premature write: carrying values over before the
    // compile succeeded would put b's 5, clamped to 1, at index 0, c's default 9 at index 1 and
    // d's default 8 at index 2.
    const Project bad = ProjectBuilder()
                            .node("x", "probe", {{"level", 2}})
                            .control("b", 0, 1, 0)
                            .control("c", 0, 10, 9)
                            .control("d", 0, 10, 8);
    EXPECT_THROW(h.engine.load(bad), ProjectError);
    EXPECT_EQ(h.engine.parameter(0), 4.0);
    EXPECT_EQ(h.engine.parameter(1), 5.0);
    EXPECT_EQ(h.engine.parameter(2), 6.0);
    EXPECT_EQ(h.engine.project(), oldProject);
    EXPECT_EQ(h.engine.parameters().size(), 2u);
    // The meter names of the last successful load must still resolve, so a failed compile may not
    // replace the set of names.
    EXPECT_EQ(h.engine.meterSlot("m.level"), 6);
    EXPECT_EQ(h.engine.setNodeParam("m", "level", 0.5), true) << "the node map is the old one";
    EXPECT_EQ(h.engine.setNodeParam("x", "level", 0.5), false);
    h.run(32);
    // One 32-frame run is about 0.67 ms at 48000 Hz, some 3 % of the way under the 20 ms time
    // constant, so the last value sent lies strictly below the target 0.5.
    const double moved = h.bank.find("old")->callsOf(ProbeOp::SetParam).back().value;
    EXPECT_GT(moved, 0.0) << "the change starts smoothing on the old graph";
    EXPECT_LT(moved, 0.5);
}

TEST(EngineLoad, LoadBeforePrepareValidatesAndKeepsNoGraph) {
    EngineHarness h;
    h.engine.load(ProjectBuilder()
                      .node("p", "probe", {}, {{"tag", "p"}, {"latency", 12}})
                      .connect("in", "p")
                      .connect("p", "out"));
    // Without a prepared rate the load still compiles once, to find errors and learn the latency,
    // then drops that graph. The handle from the bank outlives the module, so its calls can still
    // be read.
    auto p = h.bank.find("p");
    EXPECT_EQ(p->callsOf(ProbeOp::Prepare).at(0).value, 48000.0) << "validated at 48000";
    EXPECT_TRUE(p->destroyed);
    EXPECT_EQ(h.engine.latency(), 12);
    // With no graph installed the output is silence, not the input passed through; the input of
    // ones makes the difference visible.
    const testing::StereoBlock out =
        h.run(40, {std::vector<float>(40, 1.0f), std::vector<float>(40, 1.0f)});
    for (float v : out.left) EXPECT_EQ(v, 0.0f);
    h.engine.prepare(44100.0);
    // Looked up again because prepare compiled the kept project anew: `p` still refers to the
    // destroyed module, which saw 48000.
    EXPECT_EQ(h.bank.find("p")->callsOf(ProbeOp::Prepare).at(0).value, 44100.0);
}

TEST(EngineLoad, SecondLoadBeforeProcessDestroysTheFirstGraphUnrun) {
    EngineHarness h;
    h.start(probeProject("zero"));
    // Makes "zero" the running graph, so that the next two loads compete for the pending slot
    // alone.
    h.run(32);
    h.engine.load(probeProject("first"));
    // The slot holds one graph. The audio side never took "first", so the control side may destroy
    // it at once instead of waiting for it to be retired.
    h.engine.load(probeProject("second"));
    const auto first = h.bank.find("first");
    EXPECT_TRUE(first->destroyed);
    h.run(32);
    EXPECT_EQ(first->count(ProbeOp::Process), 0u);
    EXPECT_EQ(h.bank.find("second")->count(ProbeOp::Process), 1u);
}

TEST(EngineLoad, ReplacedGraphIsFreedOnlyByCollectGarbage) {
    EngineHarness h;
    h.start(probeProject("a"));
    h.run(32);
    // "b" only waits in the pending slot here. The next process call swaps it in and puts "a" on
    // the retired list, where it stays until the control side collects it.
    h.engine.load(probeProject("b"));
    h.run(32);
    const auto a = h.bank.find("a");
    EXPECT_FALSE(a->destroyed) << "the audio side never frees";
    h.engine.collectGarbage();
    EXPECT_TRUE(a->destroyed);
    EXPECT_FALSE(h.bank.find("b")->destroyed);
}

TEST(EngineLoad, PrepareRecompilesAndReportsState) {
    EngineHarness h;
    EXPECT_EQ(h.engine.project(), nullptr);
    h.engine.prepare(48000.0);  // nothing loaded: no graph
    h.run(32);
    // The rate is already set, so this load builds a running graph directly. "sc" is connected to
    // nothing and still counts as a sidechain input.
    h.engine.load(ProjectBuilder()
                      .node("s", "inst", {}, {{"latency", 7}})
                      .node("sc", "sidechain")
                      .connect("s", "out"));
    EXPECT_TRUE(h.engine.isInstrument());
    EXPECT_TRUE(h.engine.hasSidechain());
    EXPECT_EQ(h.engine.latency(), 7);
    // Both flags must go back to false, so each load has to write them and not just raise them.
    h.engine.load(probeProject("fx"));
    EXPECT_FALSE(h.engine.isInstrument());
    EXPECT_FALSE(h.engine.hasSidechain());
}

TEST(EngineLoad, PrepareWithoutAPositiveRateLeavesNoGraph) {
    for (double rate : {0.0, -48000.0, kNaN, kInf}) {
        EngineHarness h;
        h.engine.load(probeProject("p"));
        h.engine.prepare(rate);
        const int created = h.bank.created();
        // Equal counts mean that neither the graph compiled by load nor one from prepare is still
        // alive.
        EXPECT_EQ(created, h.bank.destroyed()) << rate;
        const auto out = h.run(8, {std::vector<float>(8, 1.0f), std::vector<float>(8, 1.0f)});
        EXPECT_EQ(out.left[0], 0.0f) << rate;
    }
}

TEST(EngineControl, SetParameterIgnoresOutOfRangeIndicesAndNonFiniteValues) {
    // No project is loaded: the control values exist for all 512 indices from construction on.
    Engine engine;
    engine.setParameter(3, 0.25);
    for (double bad : {kNaN, kInf, -kInf}) {
        engine.setParameter(3, bad);
        EXPECT_EQ(engine.parameter(3), 0.25) << bad;
    }
    engine.setParameter(512, 1.0);
    engine.setParameter(-1, 1.0);
    EXPECT_EQ(engine.parameter(512), 0.0);
    EXPECT_EQ(engine.parameter(-1), 0.0);
    // Index 511 is the last valid one. The setter stores any finite value as given; ranges are
    // applied to stored values on a reload.
    engine.setParameter(511, -1e300);
    EXPECT_EQ(engine.parameter(511), -1e300) << "values are not clamped";
}

TEST(EngineControl, SetNodeParamClampsAndRefuses) {
    EngineHarness h;
    h.start(ProjectBuilder()
                .node("p", "probe", {}, {{"tag", "p"}})
                .node("f", "fixedp")
                .connect("in", "p")
                .connect("p", "f")
                .connect("f", "out"));
    struct Case {
        const char* name;
        const char* node;
        const char* setting;
        double value;
        bool queued;
    };
    // Refused cases put nothing in the ring, so only the last two reach the module. -1e300 doesn't
    // fit a float and has to be clamped to the setting's minimum while still a double.
    const std::vector<Case> cases = {
        {"unknown node", "nope", "level", 0.5, false},
        {"input node", "in", "level", 0.5, false},
        {"output node", "out", "level", 0.5, false},
        {"unknown setting", "p", "Level", 0.5, false},
        {"fixed setting", "f", "size", 4, false},
        {"not a number", "p", "level", kNaN, false},
        {"infinity", "p", "level", kInf, false},
        {"above the maximum queues the maximum", "p", "mode", 9.0, true},
        {"far beyond float range clamps", "p", "freq", -1e300, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(h.engine.setNodeParam(c.node, c.setting, c.value), c.queued) << c.name;
    auto p = h.bank.find("p");
    // Drops the calls recorded while the graph was built, leaving only what the queued changes
    // cause.
    p->clear();
    h.run(32);
    const auto calls = p->callsOf(ProbeOp::SetParam);
    // Stops the test here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].index, 1);
    EXPECT_EQ(calls[0].value, 3.0) << "a stepped setting jumps";
    EXPECT_EQ(calls[1].index, 2);
    EXPECT_GT(calls[1].value, 20.0) << "a continuous setting smooths toward its minimum";
}

TEST(EngineControl, ChangeRingRefusesTheTwoHundredFiftySeventh) {
    EngineHarness h;
    h.start(probeProject("p"));
    // No process call comes between, so nothing drains the ring and all 256 places must be usable.
    // i % 4 keeps the mode within 0 to 3.
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(h.engine.setNodeParam("p", "mode", i % 4)) << i;
    EXPECT_FALSE(h.engine.setNodeParam("p", "mode", 1));
    h.run(32);
    EXPECT_TRUE(h.engine.setNodeParam("p", "mode", 1)) << "drained by process";
}

TEST(EngineControl, ChangeForAReplacedGraphIsDropped) {
    EngineHarness h;
    h.start(probeProject("zero"));
    h.engine.load(probeProject("first"));
    // The change carries the generation of "first". Node "p" exists in "second" too, so without
    // the generation check the change would land on the wrong graph's module.
    ASSERT_TRUE(h.engine.setNodeParam("p", "mode", 2));
    h.engine.load(probeProject("second"));
    auto second = h.bank.find("second");
    second->clear();
    h.run(32);
    EXPECT_EQ(second->count(ProbeOp::SetParam), 0u);
    // The same change queued after the load carries the current generation and arrives; mode is
    // stepped, so it takes a single SetParam.
    ASSERT_TRUE(h.engine.setNodeParam("p", "mode", 2));
    h.run(32);
    EXPECT_EQ(second->count(ProbeOp::SetParam), 1u);
}

TEST(EngineControl, TempoIsTakenOnlyStrictlyBetweenOneAndOneThousand) {
    EngineHarness h;
    h.start(probeProject("p"));
    h.run(32);
    auto p = h.bank.find("p");
    // A new graph's tempo starts at 0, which differs from the engine's 120, so the first run
    // passes it on.
    EXPECT_EQ(p->callsOf(ProbeOp::SetTempo).at(0).value, 120.0) << "the first run passes 120";
    // The limits 1 and 1000 are themselves refused. With nothing accepted, the next run sees no
    // change and the count stays at 1.
    for (double bpm : {1.0, 1000.0, 0.5, -5.0, kNaN, kInf}) h.engine.setTempo(bpm);
    h.run(32);
    EXPECT_EQ(p->count(ProbeOp::SetTempo), 1u);
    h.engine.setTempo(999.5);
    h.run(32);
    // A second run at the same tempo must add no call: the count is 2, not 3.
    h.run(32);
    ASSERT_EQ(p->count(ProbeOp::SetTempo), 2u);
    EXPECT_EQ(p->callsOf(ProbeOp::SetTempo)[1].value, 999.5);
}

TEST(EngineControl, TransportReachesModulesOncePerChange) {
    EngineHarness h;
    h.start(probeProject("p"));
    h.run(32);
    auto p = h.bank.find("p");
    // Unlike the tempo, the position isn't sent on the first run: the transport serial of both
    // engine and graph starts at 0, so nothing counts as changed.
    EXPECT_EQ(p->count(ProbeOp::SetPosition), 0u);
    h.engine.setTransport(true, 16.5);
    h.run(32);
    h.run(32);
    // The playing flag is taken although the position is not a number, so modules get a second
    // call with 16.5 and the flag false.
    h.engine.setTransport(false, kNaN);  // keeps the position
    h.run(32);
    const auto calls = p->callsOf(ProbeOp::SetPosition);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].value, 16.5);
    EXPECT_TRUE(calls[0].flag);
    EXPECT_EQ(calls[1].value, 16.5);
    EXPECT_FALSE(calls[1].flag);
}

TEST(EngineEvents, FiveHundredThirteenthQueuedEventIsDropped) {
    EngineHarness h;
    h.start(ProjectBuilder().node("s", "inst", {}, {{"tag", "s"}}).connect("s", "out"));
    // One event more than the ring holds. Notes repeat every 128 events, so the velocity i / 1024
    // is what identifies each one; the offset 17 must not survive queueing.
    for (int i = 0; i < 513; ++i)
        h.engine.sendEvent(NoteEvent{0, 17, i % 128, static_cast<float>(i) / 1024.0f});
    h.run(64);
    const auto ons = h.bank.find("s")->callsOf(ProbeOp::NoteOn);
    // The event that is lost is the newest, i = 512; the 512 already queued keep their order.
    ASSERT_EQ(ons.size(), 512u);
    for (int i = 0; i < 512; ++i) {
        EXPECT_EQ(ons[i].index, i % 128);
        EXPECT_FLOAT_EQ(ons[i].value, static_cast<float>(i) / 1024.0f);
        EXPECT_EQ(ons[i].offset, 0) << "queued events arrive at the block start";
    }
}

TEST(EngineReset, TakesThePendingGraphAndClearsEveryLiveModule) {
    EngineHarness h;
    h.start(probeProject("a"));
    h.run(32);
    // "dead" has no path to the output, so it isn't in the run order and reset must pass it by.
    h.engine.load(ProjectBuilder()
                      .node("p", "probe", {}, {{"tag", "b"}})
                      .node("dead", "probe", {}, {{"tag", "dead"}})
                      .connect("in", "p")
                      .connect("p", "out"));
    // No process call follows the load, so reset itself has to swap in the pending graph before
    // clearing; otherwise it would clear "a" and leave "b" untouched.
    h.engine.reset();
    const auto b = h.bank.find("b");
    const auto calls = b->calls();
    // Guards the size() - 2 below. Notes are released first and the state cleared after, so Reset
    // is the last call.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].op, ProbeOp::AllNotesOff);
    EXPECT_EQ(calls.back().op, ProbeOp::Reset);
    EXPECT_EQ(h.bank.find("a")->count(ProbeOp::Reset), 0u);
    EXPECT_EQ(h.bank.find("dead")->count(ProbeOp::Reset), 0u) << "never prepared";
    // Reset retired the old graph the way process does: a later load cannot
    // free a graph the reset touched, and collectGarbage frees the old one.
    h.engine.collectGarbage();
    EXPECT_TRUE(h.bank.find("a")->destroyed);
    EXPECT_FALSE(b->destroyed);
}

TEST(EngineReset, ClearsAlignmentDelays) {
    EngineHarness h;
    // "slow" reports 40 samples of latency, so the direct path from "in" to "sum" gets an
    // alignment ring of 40 samples.
    h.start(ProjectBuilder()
                .node("slow", "probe", {}, {{"latency", 40}})
                .node("sum", "probe")
                .connect("in", "slow")
                .connect("slow", "sum")
                .connect("in", "sum")
                .connect("sum", "out"));
    h.run(16, {std::vector<float>(16, 1.0f), std::vector<float>(16, 1.0f)});
    h.engine.reset();
    // Left in the ring, the 16 ones would come out 40 samples after they went in, at frames 24 to
    // 39 of this block; 64 frames cover that stretch.
    const auto out = h.run(64);
    for (float v : out.left) EXPECT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace orvane
