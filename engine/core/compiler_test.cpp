// Graph compiler: faults at their JSON paths, node settings, run order,
// liveness, latency alignment and meter taps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/graph.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/project_builder.h"

namespace orvane {
namespace {

using testing::EngineHarness;
using testing::ProbeOp;
using testing::ProjectBuilder;
using testing::StereoBlock;

// Builds small projects, compiles or loads them through an EngineHarness, and compares the outcome
// exactly. Fault tables go through expectFaults, which matches the whole ProjectError text, so a
// reworded message or a moved node index breaks a case. Tests of accepted projects read the
// returned graph (states, order, taps, latency), the call log of the probe modules, or rendered
// audio. Node numbers rest on the builder: ProjectBuilder() starts with "in" at 0 and "out" at 1,
// so the first added node is nodes[2], while ProjectBuilder(true) starts empty.
struct FaultCase {
    const char* name;
    Project project;
    const char* error;
};

// Turns the outcome into text so that success and failure can be compared in one EXPECT_EQ. Only
// ProjectError is caught; another exception type escapes and fails the test. The compiled graph is
// a discarded temporary, so its modules are gone by the time this returns.
std::string compileError(Engine& engine, const Project& project) {
    try {
        engine.compile(project, 48000.0);
    } catch (const ProjectError& e) {
        return e.what();
    }
    return "(compiled)";
}

void expectFaults(const std::vector<FaultCase>& cases) {
    for (const FaultCase& c : cases) {
        // A fresh engine and module bank per case keep the created and destroyed counts, and the
        // meter slots, from carrying over.
        EngineHarness h;
        EXPECT_EQ(compileError(h.engine, c.project), c.error) << c.name;
        // No graph outlives compileError, so the counts must match even when the fault comes after
        // some modules were built.
        EXPECT_EQ(h.bank.created(), h.bank.destroyed()) << c.name << ": modules leaked";
    }
}

TEST(CompilerFaults, EndpointAndTypeFaultsNameTheNodePath) {
    expectFaults({
        {"no nodes at all", ProjectBuilder(true), "$.graph.nodes: missing a node of type 'input'"},
        {"input only", ProjectBuilder(true).node("in", "input"),
         "$.graph.nodes: missing a node of type 'output'"},
        {"second input", ProjectBuilder().node("in2", "input"),
         "$.graph.nodes[2].type: only one 'input' node is allowed"},
        {"second output", ProjectBuilder().node("out2", "output"),
         "$.graph.nodes[2].type: only one 'output' node is allowed"},
        {"second sidechain", ProjectBuilder().node("sc", "sidechain").node("sc2", "sidechain"),
         "$.graph.nodes[3].type: only one 'sidechain' node is allowed"},
        {"type names are case sensitive", ProjectBuilder().node("g", "Gain"),
         "$.graph.nodes[2].type: unknown module type 'Gain' (known: input, output, sidechain, "
         "gain, mix, width, filter, saturator, compressor, delay, chorus, reverb, synth, "
         "modulator, split, pitch, amp, dsp)"},
        {"a faulty node comes before the missing output",
         ProjectBuilder(true).node("in", "input").node("p", "probe", {{"bogus", 1}}),
         "$.graph.nodes[1].params.bogus: 'probe' has no parameter 'bogus' (has: level, mode, "
         "freq)"},
        {"configure text becomes the data fault",
         ProjectBuilder().node("p", "probe", {}, {{"throw", "bad wavetable"}}),
         "$.graph.nodes[2].data: bad wavetable"},
    });
}

// The probe type has level (0 to 1), mode (choices a to d, 0 to 3) and freq (20 to 20000), in that
// index order. The node is left unconnected in these cases, which shows that settings are checked
// on nodes that cannot be heard too. With zz, level and aa all faulty, aa is reported although it
// was written last. 1e300 becomes inf when narrowed to float, and the message prints the narrowed
// value.
TEST(CompilerFaults, NodeSettingsAreCheckedInKeyOrder) {
    // Makes a project whose node under test is nodes[2], the index found in each expected path
    // below.
    auto with = [](Json params) { return ProjectBuilder().node("p", "probe", std::move(params)); };
    expectFaults({
        {"first faulty key in ascending order", with({{"zz", 1}, {"level", 9}, {"aa", 1}}),
         "$.graph.nodes[2].params.aa: 'probe' has no parameter 'aa' (has: level, mode, freq)"},
        {"above the range", with({{"level", 1.5}}),
         "$.graph.nodes[2].params.level: value 1.5 outside range [0, 1]"},
        {"below the range, no tolerance", with({{"freq", 19.9999}}),
         "$.graph.nodes[2].params.freq: value 19.9999 outside range [20, 20000]"},
        {"a choice number is range checked before rounding", with({{"mode", -0.5}}),
         "$.graph.nodes[2].params.mode: value -0.5 outside range [0, 3]"},
        {"unknown choice name", with({{"mode", "e"}}),
         "$.graph.nodes[2].params.mode: unknown choice 'e' (expected one of: a, b, c, d)"},
        {"text for a number setting", with({{"level", "loud"}}),
         "$.graph.nodes[2].params.level: must be a number"},
        {"null for a choice setting", with({{"mode", nullptr}}),
         "$.graph.nodes[2].params.mode: must be a number or a choice name"},
        {"array", with({{"level", Json::array({1})}}),
         "$.graph.nodes[2].params.level: must be a number"},
        {"number beyond float range", with({{"freq", 1e300}}),
         "$.graph.nodes[2].params.freq: value inf outside range [20, 20000]"},
    });
}

// Each case starts from a base without connections, so the wire under test is connections[0] and a
// second one is connections[1]. Duplicates are found after port names are resolved: "m" and
// "m.main" mean the same output, as "in" to "m" and "in" to "m.in" mean the same input. In the
// feedback case only a and b form the loop, yet c is listed as well, because it waits for b and so
// can never become ready.
TEST(CompilerFaults, ConnectionFaultsNameTheConnection) {
    auto base = [] {
        return ProjectBuilder()
            .node("p", "probe")
            .node("m", "multi")
            .node("s", "inst")
            .node("lfo", "mod")
            .node("sc", "sidechain");
    };
    // Calls base() anew each time, so no case sees a connection added by another.
    auto wire = [&](const char* from, const char* to) { return base().connect(from, to); };
    expectFaults({
        {"unknown source", wire("nope", "out"),
         "$.graph.connections[0]: unknown source node 'nope'"},
        {"unknown target", wire("in", "nope"),
         "$.graph.connections[0]: unknown target node 'nope'"},
        {"output as source", wire("out", "p"),
         "$.graph.connections[0]: the output node cannot be a source"},
        {"input as target", wire("p", "in"),
         "$.graph.connections[0]: the input node cannot be a target"},
        {"sidechain as target", wire("p", "sc"),
         "$.graph.connections[0]: the sidechain node cannot be a target"},
        {"modulator as source", wire("lfo", "out"),
         "$.graph.connections[0]: 'lfo' is a modulator: it moves settings and makes no sound"},
        {"unknown named output", wire("m.wet", "out"),
         "$.graph.connections[0]: 'm' has no output 'wet'"},
        {"named output of a single-output type", wire("p.main", "out"),
         "$.graph.connections[0]: 'p' has no output 'main'"},
        {"named port of the input node", wire("in.left", "p"),
         "$.graph.connections[0]: 'in' has a single output; remove '.left'"},
        {"named port of the sidechain node", wire("sc.x", "p"),
         "$.graph.connections[0]: 'sc' has a single output; remove '.x'"},
        {"unknown input port", wire("in", "m.key"),
         "$.graph.connections[0]: 'm' has no input port 'key'"},
        {"type without inputs, no port named", wire("in", "s"),
         "$.graph.connections[0]: 's' has no input port ''"},
        {"named port of the output node", wire("p", "out.left"),
         "$.graph.connections[0]: the output node has no named ports"},
        {"self loop", wire("p", "p"), "$.graph.connections[0]: a node cannot feed itself"},
        {"duplicate, source port written once", wire("m", "out").connect("m.main", "out"),
         "$.graph.connections[1]: duplicate connection"},
        {"duplicate, target port written once", wire("in", "m").connect("in", "m.in"),
         "$.graph.connections[1]: duplicate connection"},
        {"feedback names cycle nodes and what they feed, in node order",
         ProjectBuilder()
             .node("a", "probe")
             .node("b", "probe")
             .node("c", "probe")
             .connect("a", "b")
             .connect("b", "a")
             .connect("b", "c"),
         "$.graph.connections: feedback loop between: a, b, c"},
    });
}

// Bounds apply twice: to the latency one module reports, and to the sum along a path. In the third
// case each module is within bounds by itself, but 1048576 + 1 = 1048577 at b, so the fault names
// nodes[3], where the sum first passes the limit.
TEST(CompilerFaults, ModuleLatencyOutOfBoundsFailsAtTheNode) {
    auto chain = [](int latencyA, int latencyB) {
        return ProjectBuilder()
            .node("a", "probe", {}, {{"latency", latencyA}})
            .node("b", "probe", {}, {{"latency", latencyB}})
            .connect("in", "a")
            .connect("a", "b")
            .connect("b", "out");
    };
    expectFaults({
        {"negative", chain(-1, 0),
         "$.graph.nodes[2]: module latency of -1 samples is outside 0 to 1048576"},
        {"above 2^20", chain(0, 1048577),
         "$.graph.nodes[3]: module latency of 1048577 samples is outside 0 to 1048576"},
        {"a path adding up beyond 2^20", chain(1048576, 1),
         "$.graph.nodes[3]: latency of 1048577 samples along this path exceeds 1048576"},
    });
    // The limit itself is allowed: 1048575 + 1 = 1048576 compiles, and the graph reports that sum.
    EngineHarness h;
    EXPECT_EQ(h.engine.compile(chain(1048575, 1), 48000.0)->latency, 1048576);
}

TEST(CompilerFaults, FailedCompileLeavesTheMeterTableUntouched) {
    EngineHarness h;
    h.start(ProjectBuilder().connect("in", "out"));
    // The negative latency makes compile throw inside load, before load replaces the project, the
    // parameters or the set of current meters.
    const Project bad = ProjectBuilder()
                            .node("m", "metered", {}, {{"latency", -5}})
                            .connect("in", "m")
                            .connect("m", "out");
    EXPECT_THROW(h.engine.load(bad), ProjectError);
    // The six peaks hold slots 0 to 5; the failed graph's meter names got none.
    EXPECT_EQ(h.engine.meterSlotFor("m.level", false), 6);
    // meterSlot answers only for names of the loaded graph, so finding out.peak at 3 shows that
    // the first graph's meters are still the current ones.
    EXPECT_EQ(h.engine.meterSlot("out.peak"), 3);
}

// Follows a setting from its JSON form to both places it ends up: the graph's ParamState and the
// SetParam call the module receives. Booleans become 0 or 1, choice names become their position in
// the list (c is 2), and numbers on a choice are rounded.
TEST(CompilerSettings, ValuesBecomeStatesAsWritten) {
    struct Case {
        const char* name;
        Json params;
        // Position of the setting in the type's parameter list: 0 level, 1 mode, 2 freq.
        int index;
        float expected;
    };
    // 2.5 tells the rounding rules apart: half away from zero gives 3, where half to even would
    // give 2.
    const std::vector<Case> cases = {
        {"boolean true on a 0..1 setting", {{"level", true}}, 0, 1.0f},
        {"boolean false", {{"level", false}}, 0, 0.0f},
        {"number kept as float", {{"freq", 440.5}}, 2, 440.5f},
        {"0.6 on a choice rounds to 1", {{"mode", 0.6}}, 1, 1.0f},
        {"2.5 on a choice rounds half away to 3", {{"mode", 2.5}}, 1, 3.0f},
        {"choice name gives its index", {{"mode", "c"}}, 1, 2.0f},
        {"absent key keeps the default", Json::object(), 2, 1000.0f},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        // The wire from p to out matters: without it p would be dead, and its module would get
        // neither SetParam nor Prepare.
        auto g = h.engine.compile(ProjectBuilder().node("p", "probe", c.params).connect("p", "out"),
                                  48000.0);
        const detail::ParamState& st = g->nodes[2].states[c.index];
        EXPECT_EQ(st.current, c.expected) << c.name;
        // Target is checked along with current, so a new state has to begin at its setting instead
        // of moving towards it.
        EXPECT_EQ(st.target, c.expected) << c.name;
        // The module received every setting in index order before prepare.
        auto calls = h.bank.find("")->calls();
        // Five entries are needed below: Configure, three SetParam and Prepare. The assertion ends
        // the test before a short log is indexed out of bounds.
        ASSERT_GE(calls.size(), 5u) << c.name;
        EXPECT_EQ(calls[0].op, ProbeOp::Configure);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(calls[1 + k].op, ProbeOp::SetParam) << c.name;
            EXPECT_EQ(calls[1 + k].index, k) << c.name;
        }
        // The SetParam calls begin at entry 1, so the setting with index 2 is found at calls[3].
        EXPECT_EQ(calls[1 + c.index].value, c.expected) << c.name;
        EXPECT_EQ(calls[4].op, ProbeOp::Prepare);
        EXPECT_EQ(calls[4].offset, 32);
        EXPECT_EQ(calls[4].value, 48000.0);
    }
}

// A setting is logarithmic when its unit is a time or frequency, its min is above 0 and max / min
// is at least 50. The values sit around these edges: 20000 / 20 = 1000 and 50 / 1 = 50 pass, 4.9 /
// 0.1 = 49 does not, and dB fails on its unit although its ratio is 100.
TEST(CompilerSettings, LogScaleOnlyForWideTimeAndFrequencyRanges) {
    EngineHarness h;
    ModuleType t = testing::probeType("scales");
    auto param = [](const char* name, float min, float max, const char* unit) {
        ParamDesc d;
        d.name = name;
        d.min = min;
        d.max = max;
        // Using min as the default keeps it inside the range of every parameter made here.
        d.defaultValue = min;
        d.unit = unit;
        return d;
    };
    t.params = {param("hz", 20, 20000, "Hz"), param("ms", 1, 50, "ms"),
                param("s", 0.1f, 4.9f, "s"),  param("db", 1, 100, "dB"),
                param("zero", 0, 100, "Hz"),  param("none", 1, 100, "")};
    // The type has to be in the bank before compile looks up "scales".
    h.bank.add(t);
    auto g = h.engine.compile(ProjectBuilder().node("x", "scales").connect("x", "out"), 48000.0);
    const auto& s = g->nodes[2].states;
    EXPECT_TRUE(s[0].log);
    EXPECT_TRUE(s[1].log) << "max / min of exactly 50";
    EXPECT_FALSE(s[2].log) << "max / min below 50";
    EXPECT_FALSE(s[3].log) << "unit not a time or frequency";
    EXPECT_FALSE(s[4].log) << "min of 0";
    EXPECT_FALSE(s[5].log);
}

// Nodes without open inputs queue up in project order, and a node released later joins at the
// back. In the second case a, b and in are ready at the start; a then releases c and b releases d,
// giving a, b, in, c, d, out. Picking the lowest ready index instead would run c and d before in.
TEST(CompilerOrder, KahnKeepsFirstInFirstOut) {
    struct Case {
        const char* name;
        Project project;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases = {
        {"only endpoints: project order", ProjectBuilder(), {"in", "out"}},
        {"c waits behind b",
         ProjectBuilder(true)
             .node("a", "probe")
             .node("b", "probe")
             .node("c", "probe")
             .node("d", "probe")
             .node("in", "input")
             .node("out", "output")
             .connect("a", "c")
             .connect("b", "d")
             .connect("c", "out")
             .connect("d", "out"),
         {"a", "b", "in", "c", "d", "out"}},
        {"sources before their common target",
         ProjectBuilder(true)
             .node("z", "probe")
             .node("x", "probe")
             .node("y", "probe")
             .node("in", "input")
             .node("out", "output")
             .connect("x", "z")
             .connect("y", "z")
             .connect("z", "out"),
         {"x", "y", "in", "z", "out"}},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        auto g = h.engine.compile(c.project, 48000.0);
        std::vector<std::string> ids;
        // order holds indices into nodes; ids make a mismatch readable.
        for (int n : g->order) ids.push_back(g->nodes[n].id);
        EXPECT_EQ(ids, c.order) << c.name;
        EXPECT_EQ(g->latency, 0) << c.name;
    }
}

// A node is live when it leads to the output or to a modulator, so feed stays because it drives
// lfo, though neither reaches out. d1 and d2 end nowhere. They are still configured, which is how
// bad data in an unconnected node can be reported, but they get no settings, no Prepare, no place
// in the order and no taps.
TEST(CompilerOrder, DeadChainsAreConfiguredButNeverPrepared) {
    EngineHarness h;
    auto g = h.engine.compile(ProjectBuilder()
                                  .node("d1", "metered", {}, {{"tag", "d1"}})
                                  .node("d2", "metered", {}, {{"tag", "d2"}})
                                  .node("lfo", "mod", {}, {{"tag", "lfo"}})
                                  .node("feed", "probe", {}, {{"tag", "feed"}})
                                  .node("s", "inst", {}, {{"tag", "s"}})
                                  .connect("in", "d1")
                                  .connect("d1", "d2")
                                  .connect("in", "feed")
                                  .connect("feed", "lfo")
                                  .connect("s", "out"),
                              48000.0);
    for (const char* dead : {"d1", "d2"}) {
        auto p = h.bank.find(dead);
        EXPECT_EQ(p->count(ProbeOp::Configure), 1u) << dead;
        EXPECT_EQ(p->count(ProbeOp::Prepare), 0u) << dead;
        EXPECT_EQ(p->count(ProbeOp::SetParam), 0u) << dead;
    }
    for (const char* live : {"lfo", "feed", "s"})
        EXPECT_EQ(h.bank.find(live)->count(ProbeOp::Prepare), 1u) << live;
    std::vector<std::string> ids;
    for (int n : g->order) ids.push_back(g->nodes[n].id);
    // in and s are ready first; in then releases feed, s releases out, and feed releases lfo,
    // which lands at the end.
    EXPECT_EQ(ids, (std::vector<std::string>{"in", "s", "feed", "out", "lfo"}));
    EXPECT_EQ(g->instruments, std::vector<int>{6});
    // Receivers are listed in run order, not by node index: s (6) runs before lfo (4).
    EXPECT_EQ(g->noteReceivers, (std::vector<int>{6, 4}));
    EXPECT_EQ(g->taps.size(), 6u) << "dead metered nodes get no taps";
}

// Paths that meet at a node are padded to the slowest one. slow arrives at 64 samples and the
// direct wire at 0, so only the direct wire gets a delay, of 64 - 0 = 64. The node's own latency
// comes on top: 64 + 3 = 67.
TEST(CompilerLatency, ShorterPathGetsAnAlignmentDelay) {
    EngineHarness h;
    auto g = h.engine.compile(ProjectBuilder()
                                  .node("slow", "probe", {}, {{"latency", 64}})
                                  .node("sum", "probe", {}, {{"latency", 3}})
                                  .connect("in", "slow")
                                  .connect("slow", "sum")
                                  .connect("in", "sum")
                                  .connect("sum", "out"),
                              48000.0);
    const detail::Node& sum = g->nodes[3];
    // Connections at a port keep the order in which they were written: entry 0 comes from slow,
    // entry 1 straight from in. The size check also protects the indexing below.
    ASSERT_EQ(sum.inputs[0].size(), 2u);
    EXPECT_EQ(sum.inputs[0][0].delay, nullptr);
    ASSERT_NE(sum.inputs[0][1].delay, nullptr);
    EXPECT_EQ(sum.inputs[0][1].delay->delay, 64);
    // The ring is longer than the delay by 32 frames: 64 + 32 = 96.
    EXPECT_EQ(sum.inputs[0][1].delay->size, 96);
    EXPECT_EQ(sum.latency, 67);
    EXPECT_EQ(g->latency, 67);
}

// Checks alignment on real audio. The impulse enters at frame 5 and both routes must deliver it at
// 5 + 64 = 69, where they add up to 1 + 1 = 2 on the left and 0.5 + 0.5 = 1 on the right. A route
// that was off by one frame would leave two smaller impulses instead.
TEST(CompilerLatency, AnImpulseOnBothPathsLandsOnOneSample) {
    EngineHarness h;
    h.start(ProjectBuilder()
                .node("slow", "probe", {}, {{"latency", 64}})
                .node("sum", "multi")
                .connect("in", "slow")
                .connect("slow", "sum.in")
                .connect("in", "sum.side")
                .connect("sum.main", "out"));
    EXPECT_EQ(h.engine.latency(), 64);
    testing::StereoBlock impulse{std::vector<float>(256, 0.0f), std::vector<float>(256, 0.0f)};
    impulse.left[5] = 1.0f;
    impulse.right[5] = 0.5f;
    const testing::StereoBlock out = h.run(256, impulse);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(out.left[i], i == 69 ? 2.0f : 0.0f) << "frame " << i;
        EXPECT_EQ(out.right[i], i == 69 ? 1.0f : 0.0f) << "frame " << i;
    }
}

// In a new engine slots are handed out in the order the taps are made, so slot and position agree:
// six peaks at 0 to 5, then the module's two meters at 6 and 7.
TEST(CompilerMeters, PeaksFirstThenModuleMetersInRunOrder) {
    EngineHarness h;
    auto g = h.engine.compile(
        ProjectBuilder().node("m", "metered").connect("in", "m").connect("m", "out"), 48000.0);
    using K = detail::TapKind;
    const std::vector<std::pair<K, int>> expected = {
        {K::InputPeak, 0},   {K::InputPeakLeft, 1},  {K::InputPeakRight, 2},
        {K::OutputPeak, 3},  {K::OutputPeakLeft, 4}, {K::OutputPeakRight, 5},
        {K::ModuleMeter, 6}, {K::ModuleMeter, 7},
    };
    // An assertion rather than an expectation, since the loop and the checks on taps[7] index by
    // the expected size.
    ASSERT_EQ(g->taps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(g->taps[i].kind, expected[i].first) << i;
        EXPECT_EQ(g->taps[i].slot, expected[i].second) << i;
    }
    EXPECT_EQ(g->taps[7].node, 2);
    EXPECT_EQ(g->taps[7].meter, 1);
    // Passing true cannot change the slot's read mode either, because a known name returns before
    // the mode is stored.
    EXPECT_EQ(h.engine.meterSlotFor("m.gr", true), 7) << "a known name keeps its slot";
}

TEST(CompilerMeters, FullSlotTableDropsTheLaterNamesWithoutFault) {
    EngineHarness h;
    // Fills slots 0 to 249 and leaves six free, just enough for the peaks at 250 to 255. The
    // module's meters then find the table full, so they get no tap, but the graph still compiles.
    for (int i = 0; i < 250; ++i) h.engine.meterSlotFor("x" + std::to_string(i), false);
    auto g = h.engine.compile(
        ProjectBuilder().node("m", "metered").connect("in", "m").connect("m", "out"), 48000.0);
    ASSERT_EQ(g->taps.size(), 6u);
    EXPECT_EQ(g->taps[0].slot, 250);
    EXPECT_EQ(g->taps[5].slot, 255);
    EXPECT_EQ(h.engine.meterSlotFor("m.level", false), -1);
}

// A small project cannot make one graph take unbounded memory: of a thousand
// delay nodes (4 MiB of lines each at 48 kHz), the first that passes the limit
// fails before its lines exist, and the engine keeps the graph it had.
ProjectBuilder delayChain(int count) {
    ProjectBuilder chain;
    std::string previous = "in";
    for (int i = 0; i < count; ++i) {
        const std::string id = "d" + std::to_string(i);
        // Delay i becomes node i + 2, after the two endpoints. Wiring each to its predecessor
        // keeps the whole chain live.
        chain.node(id, "delay").connect(previous, id);
        previous = id;
    }
    chain.connect(previous, "out");
    return chain;
}

// The need is counted line by line during compile, and reaching the limit exactly is allowed. At 4
// MiB per delay, 128 delays fill 512 MiB; the 129th is d128 at nodes[130], and its left line of 2
// MiB gives the 514 MiB in the message.
TEST(CompilerFaults, AGraphPastItsMemoryLimitFailsAtTheNodeThatPassesIt) {
    EngineHarness h;
    h.start(ProjectBuilder().connect("in", "out"));
    // 128 delays take exactly 512 MiB; the left line of the 129th passes it.
    try {
        h.engine.load(delayChain(1000));
        // Without this, a load that wrongly succeeded would skip the catch block and pass
        // unnoticed.
        ADD_FAILURE() << "loaded";
    } catch (const ProjectError& e) {
        EXPECT_STREQ(e.what(),
                     "$.graph.nodes[130]: the graph needs 514 MiB of memory with this node, more "
                     "than the limit of 512 MiB");
    }
    const StereoBlock out = h.run(8, {std::vector<float>(8, 0.5f), std::vector<float>(8, 0.5f)});
    EXPECT_EQ(out.left.back(), 0.5f) << "the previous graph runs on";

    // The owner may set another limit; the need grows with the rate (16 MiB
    // per delay at 192 kHz), and alignment delays count too.
    h.engine.setMemoryLimit(std::uint64_t{64} << 20);
    EXPECT_EQ(compileError(h.engine, delayChain(4)), "(compiled)");
    try {
        h.engine.compile(delayChain(5), 192000.0);
        ADD_FAILURE() << "compiled";
    } catch (const ProjectError& e) {
        EXPECT_STREQ(e.what(),
                     "$.graph.nodes[6]: the graph needs 72 MiB of memory with this node, more than "
                     "the limit of 64 MiB");
    }
    // 96 frames of 4-byte floats on two channels take 8 * 96 = 768 bytes, one below this limit.
    // Earlier compiles on the same engine do not count towards it.
    h.engine.setMemoryLimit(8 * 96 + 1);  // one alignment ring of 64 + 32 frames, both channels
    EXPECT_EQ(compileError(h.engine, ProjectBuilder()
                                         .node("a", "probe", {}, {{"latency", 64}})
                                         .connect("in", "a")
                                         .connect("a", "out")
                                         .connect("in", "out")),
              "(compiled)");
    // One byte too few now. The fault names nodes[1], the output, because that is where the direct
    // wire meets the path through a and needs the ring.
    h.engine.setMemoryLimit(8 * 96 - 1);
    EXPECT_EQ(compileError(h.engine, ProjectBuilder()
                                         .node("a", "probe", {}, {{"latency", 64}})
                                         .connect("in", "a")
                                         .connect("a", "out")
                                         .connect("in", "out")),
              "$.graph.nodes[1]: the graph needs 768 bytes of memory with this node, more than "
              "the limit of 767 bytes");
}
}  // namespace
}  // namespace orvane
