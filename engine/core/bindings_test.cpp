// Control bindings and modulation routes: the two mappings, every compile
// fault, and the starting values of bound settings.
#include "engine/core/bindings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/project_builder.h"

namespace orvane {
namespace {

using testing::EngineHarness;
using testing::ProbeOp;
using testing::ProjectBuilder;
using testing::target;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Sets only the two ranges; skew, scale, steps and value list keep the defaults of Binding, and
// the table's plain cases rely on those defaults giving a linear mapping, such as 0.25 on 0 to 10
// giving 2.5.
detail::Binding binding(double from, double to, double controlMin = 0, double controlMax = 1) {
    detail::Binding b;
    b.target.from = from;
    b.target.to = to;
    b.controlMin = controlMin;
    b.controlMax = controlMax;
    return b;
}

// The expected values follow one chain: the control value becomes a position in the control range,
// held to 0 to 1, is bent by the skew and then spread over from..to. With a control range of -1 to
// 1, the value 0 is position 0.5 and gives 5 on 0 to 10.
TEST(BindingMapping, Table) {
    auto skewed = binding(0, 10);
    // The skew is an exponent on the position: 0.25 squared is 0.0625, and 0.0625 of 10 is 0.625.
    skewed.target.skew = 2;
    auto log = binding(20, 20000);
    log.target.scale = ParamTarget::Log;
    auto stepped = binding(0, 3);
    // Rounding happens on the setting value, not on the position: 0.5 of 3 is 1.5 and becomes 2,
    // while 0.49 of 3 is 1.47 and becomes 1.
    stepped.stepped = true;
    auto listed = binding(5, 9, 0, 2);
    // With a control range of 0 to 2 and three values, one control unit is one list entry, so the
    // rounded control value is the index. The 7 in the middle can come from the list as entry 1.
    listed.target.values = {5, 7, 9};
    // A control range of zero width has no position to compute, because the division would be by
    // zero; the mapping has to answer with from, here 3.
    auto flat = binding(3, 7, 1, 1);
    struct Case {
        const char* name;
        detail::Binding b;
        double value;
        float expected;
    };
    const std::vector<Case> cases = {
        {"linear quarter", binding(0, 10), 0.25, 2.5f},
        {"skew 2 squares the position", skewed, 0.25, 0.625f},
        {"log at the middle", log, 0.5, static_cast<float>(20.0 * std::sqrt(1000.0))},
        {"downward range at the lowest value", binding(10, 0), 0.0, 10.0f},
        {"downward range at the highest value", binding(10, 0), 1.0, 0.0f},
        {"control range offset", binding(0, 10, -1, 1), 0.0, 5.0f},
        {"clamped below", binding(0, 10), -4.0, 0.0f},
        {"clamped above", binding(0, 10), 4.0, 10.0f},
        {"stepped 1.5 rounds up", stepped, 0.5, 2.0f},
        {"stepped 1.47 rounds down", stepped, 0.49, 1.0f},
        {"value list 1.4 selects 7", listed, 1.4, 7.0f},
        {"value list 1.5 selects 9", listed, 1.5, 9.0f},
        {"value list clamps to the last", listed, 7.0, 9.0f},
        {"value list clamps to the first", listed, -3.0, 5.0f},
        {"empty control range maps to from", flat, 1.0, 3.0f},
        {"not a number maps as the lowest value", binding(2, 10), kNaN, 2.0f},
        {"not a number in a value list selects the first", listed, kNaN, 5.0f},
        {"infinity clamps to the top", binding(2, 10), kInf, 10.0f},
        {"minus infinity on a log target", log, -kInf, 20.0f},
    };
    for (const Case& c : cases) {
        const float got = detail::bindingValue(c.b, c.value);
        EXPECT_FLOAT_EQ(got, c.expected) << c.name;
        EXPECT_TRUE(std::isfinite(got)) << c.name;
    }
    // The table works out its expected value with a square root; this literal pins the same case
    // to a figure that does not depend on that expression.
    EXPECT_NEAR(detail::bindingValue(log, 0.5), 632.456, 0.001);
}

// The expected values come from turning the smoothed value into a position along the control's
// taper, adding the route sum, holding the result to 0 to 1 and mapping back. On the slow taper,
// 25 of 100 is position 0.5; a quarter more is 0.75, whose square gives 56.25.
TEST(ModulatedControlMapping, Table) {
    auto control = [](double min, double max, int taper) {
        ParameterSpec p;
        p.min = min;
        p.max = max;
        p.taper = taper;
        return p;
    };
    // Four labels on 0 to 3 make one step a third of the travel. From 1.0, a sum of 0.2 reaches
    // position 0.533, which is 1.6 and lands on the whole step 2.
    ParameterSpec labelled = control(0, 3, ParameterSpec::TaperLinear);
    labelled.labels = {"a", "b", "c", "d"};
    const ParameterSpec logTaper = control(20, 20000, ParameterSpec::TaperLog);
    struct Case {
        const char* name;
        ParameterSpec p;
        double smoothed;
        float sum;
        double expected;
    };
    const float nanf = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"log taper moves a quarter of the travel", logTaper, 20.0 * std::sqrt(1000.0), 0.25f,
         20.0 * std::pow(1000.0, 0.75)},
        {"log taper with min 0 works linearly", control(0, 10, ParameterSpec::TaperLog), 5.0, 0.25f,
         7.5},
        {"slow taper round trip", control(0, 100, ParameterSpec::TaperSlow), 25.0, 0.0f, 25.0},
        {"slow taper plus a quarter", control(0, 100, ParameterSpec::TaperSlow), 25.0, 0.25f,
         56.25},
        {"linear clamps at the top", control(0, 1, 0), 0.9, 0.5f, 1.0},
        {"linear clamps at the bottom", control(0, 1, 0), 0.1, -0.5f, 0.0},
        {"labelled moves in whole steps", labelled, 1.0, 0.2f, 2.0},
        {"labelled ignores the taper",
         [&] {
             // Works on a copy, so the case that uses the shared labelled spec keeps its linear
             // taper.
             ParameterSpec p = labelled;
             p.taper = ParameterSpec::TaperSlow;
             return p;
         }(),
         1.0, 0.0f, 1.0},
        {"a route sum that is not a number counts as 0", control(0, 1, 0), 0.4, nanf, 0.4},
        {"a smoothed value that is not a number reads as the minimum", logTaper, kNaN, 0.0f, 20.0},
    };
    for (const Case& c : cases) {
        const double got = detail::modulatedControlValue(c.p, c.smoothed, c.sum);
        // The tolerance is relative for expected values above 1 and absolute below that: 56.25 may
        // be off by about 5.6e-8, and 0.4 by 1e-9.
        EXPECT_NEAR(got, c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected))) << c.name;
    }
    // Traced by hand: 632.456 is the middle of the log travel, so a quarter more is position 0.75,
    // and 20 times 1000 to the power 0.75 is about 3556.6.
    EXPECT_NEAR(detail::modulatedControlValue(logTaper, 632.456, 0.25f), 3556.6, 0.1);
}

// The error is the complete text of the fault, JSON path included, or "(compiled)" for a project
// that has to pass.
struct FaultCase {
    const char* name;
    Project project;
    const char* error;
};

// Each call compiles in a harness of its own, so no case sees state from an earlier one. Only
// ProjectError is turned into text; another exception type escapes and fails the test.
std::string compileError(const Project& project) {
    EngineHarness h;
    try {
        h.engine.compile(project, 48000.0);
    } catch (const ProjectError& e) {
        return e.what();
    }
    return "(compiled)";
}

// The chain in, p, f, out compiles as it stands, so a fault in a case comes from the control or
// route added to it. The nodes lfo and sc stay unconnected: one serves as a route source, the
// other as a target that must be refused.
ProjectBuilder graph() {
    return ProjectBuilder()
        .node("p", "probe")
        .node("f", "fixedp")
        .node("lfo", "mod")
        .node("sc", "sidechain")
        .connect("in", "p")
        .connect("p", "f")
        .connect("f", "out");
}

// The path points at the narrowest faulty part: the node or param field when a name is wrong, the
// whole target when its range or a second driver is the problem.
TEST(BindingFaults, EveryMessageAtItsPath) {
    // The last two cases bracket the tolerance of the limit check: overshooting by 0.0000009 at
    // both ends passes, while 0.00001 is refused.
    const std::vector<FaultCase> cases = {
        {"unknown node", graph().control("c", 0, 1, 0, {target("nope", "level", 0, 1)}),
         "$.parameters[0].targets[0].node: unknown node 'nope'"},
        {"input node", graph().control("c", 0, 1, 0, {target("in", "level", 0, 1)}),
         "$.parameters[0].targets[0].node: input and output nodes have no parameters"},
        {"sidechain node", graph().control("c", 0, 1, 0, {target("sc", "level", 0, 1)}),
         "$.parameters[0].targets[0].node: input and output nodes have no parameters"},
        {"unknown setting", graph().control("c", 0, 1, 0, {target("p", "bogus", 0, 1)}),
         "$.parameters[0].targets[0].param: 'probe' has no parameter 'bogus'"},
        {"fixed setting", graph().control("c", 0, 1, 0, {target("f", "size", 1, 8)}),
         "$.parameters[0].targets[0].param: 'size' is fixed when the plugin loads and cannot be "
         "automated"},
        {"two targets of one control on one setting",
         graph().control("c", 0, 1, 0, {target("p", "level", 0, 1), target("p", "level", 0, 1)}),
         "$.parameters[0].targets[1]: 'p.level' is already driven by another parameter"},
        {"two controls on one setting",
         graph()
             .control("c", 0, 1, 0, {target("p", "level", 0, 1)})
             .control("d", 0, 1, 0, {target("f", "level", 0, 1), target("p", "level", 0, 1)}),
         "$.parameters[1].targets[1]: 'p.level' is already driven by another parameter"},
        {"range beyond the setting's limits",
         graph().control("c", 0, 1, 0, {target("p", "freq", 10, 20000)}),
         "$.parameters[0].targets[0]: range [10, 20000] exceeds 'freq' limits [20, 20000]"},
        {"downward range checked as lo..hi",
         graph().control("c", 0, 1, 0, {target("p", "level", 1.5, 0)}),
         "$.parameters[0].targets[0]: range [1.5, 0] exceeds 'level' limits [0, 1]"},
        {"beyond the limit by 0.00001",
         graph().control("c", 0, 1, 0, {target("p", "level", 0, 1.00001)}),
         "$.parameters[0].targets[0]: range [0, 1.00001] exceeds 'level' limits [0, 1]"},
        {"within the tolerance compiles",
         graph().control("c", 0, 1, 0, {target("p", "level", -0.0000009, 1.0000009)}),
         "(compiled)"},
    };
    for (const FaultCase& c : cases) EXPECT_EQ(compileError(c.project), c.error) << c.name;
}

// A target without a dot is looked up as a control and one with a dot as node and setting, which
// is why "nope" and "nope.level" give different messages.
TEST(RouteFaults, EveryMessageAtItsPath) {
    // The case with both kinds of fault adds its route before its control, so the binding message
    // can only win through the order of the compile stages.
    const std::vector<FaultCase> cases = {
        {"unknown source", graph().modulate("nope", "p.level", 0.5),
         "$.modulations[0].source: unknown node 'nope'"},
        {"source is not a modulator", graph().modulate("p", "f.level", 0.5),
         "$.modulations[0].source: 'p' is not a modulator"},
        {"source is an endpoint", graph().modulate("in", "p.level", 0.5),
         "$.modulations[0].source: 'in' is not a modulator"},
        {"unknown control", graph().modulate("lfo", "nope", 0.5),
         "$.modulations[0].target: unknown control 'nope'"},
        {"unknown node", graph().modulate("lfo", "nope.level", 0.5),
         "$.modulations[0].target: unknown node 'nope'"},
        {"a setting of the output node", graph().modulate("lfo", "out.level", 0.5),
         "$.modulations[0].target: 'out' has no setting 'level'"},
        {"unknown setting", graph().modulate("lfo", "p.gain", 0.5),
         "$.modulations[0].target: 'p' has no setting 'gain'"},
        {"fixed setting", graph().modulate("lfo", "f.size", 0.5),
         "$.modulations[0].target: 'size' is fixed when the plugin loads and cannot move"},
        {"binding faults come before route faults",
         graph()
             .modulate("nope", "p.level", 0.5)
             .control("c", 0, 1, 0, {target("nope", "level", 0, 1)}),
         "$.parameters[0].targets[0].node: unknown node 'nope'"},
        {"a bound setting may also be modulated",
         graph().control("c", 0, 1, 0, {target("p", "level", 0, 1)}).modulate("lfo", "p.level", 1),
         "(compiled)"},
    };
    for (const FaultCase& c : cases) EXPECT_EQ(compileError(c.project), c.error) << c.name;
}

// A route moves either a control or a setting directly, and the index fields of the other kind
// hold -1.
TEST(BindingStages, RoutesMarkTheirTargets) {
    EngineHarness h;
    auto g = h.engine.compile(graph()
                                  .control("c", 0, 1, 0.25, {target("p", "level", 0, 1)})
                                  .control("d", 0, 1, 0.5)
                                  .modulate("lfo", "d", 0.3)
                                  .modulate("lfo", "f.freq", -0.5),
                              48000.0);
    // An assertion that ends the test, because the lines below index both routes.
    ASSERT_EQ(g->routes.size(), 2u);
    EXPECT_EQ(g->routes[0].control, 1);
    EXPECT_EQ(g->routes[0].node, -1);
    EXPECT_EQ(g->routes[1].control, -1);
    EXPECT_EQ(g->routes[1].node, 3);
    EXPECT_EQ(g->routes[1].param, 2);
    EXPECT_FLOAT_EQ(g->routes[1].amount, -0.5f);
    // One flag per control: c drives a setting but no route moves it, so it stays 0; d has a route
    // and gets 1.
    EXPECT_EQ(g->controlModulated, (std::vector<std::uint8_t>{0, 1}));
    // No block has been processed yet, so the modulated control must start with nothing left to
    // smooth.
    EXPECT_EQ(g->smoothedValues[1], g->appliedValues[1]);
    EXPECT_TRUE(g->nodes[3].states[2].modulated);
    // The setting with the same index on the neighbouring node must stay unmarked.
    EXPECT_FALSE(g->nodes[2].states[2].modulated);
}

TEST(BindingStages, ReloadStartsBoundSettingsFromTheKeptValue) {
    EngineHarness h;
    const Project p = ProjectBuilder()
                          .node("p", "probe", {}, {{"tag", "p"}})
                          .connect("in", "p")
                          .connect("p", "out")
                          .control("lvl", 0, 10, 2, {target("p", "level", 0, 1)});
    h.start(p);
    // Compiling sends a module its settings in index order before any block runs, so the first
    // recorded call carries the starting value of level.
    auto first = h.bank.find("p")->callsOf(ProbeOp::SetParam);
    ASSERT_FALSE(first.empty());
    EXPECT_FLOAT_EQ(first[0].value, 0.2f) << "the default drives the first graph";
    // Given in control units; the engine holds this value itself, so it outlives the graph that
    // the next load replaces.
    h.engine.setParameter(0, 8.0);
    h.engine.load(p);
    auto second = h.bank.find("p")->callsOf(ProbeOp::SetParam);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second[0].index, 0);
    EXPECT_FLOAT_EQ(second[0].value, 0.8f) << "the new graph starts from the kept value";
}

}  // namespace
}  // namespace orvane
