// Control bindings, starting values, modulation routes and the two mappings.
#include "engine/core/bindings.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "engine/core/compile_fail.h"
#include "engine/dsp/math.h"
#include "engine/project/number_text.h"

namespace orvane::detail {
namespace {

// Clamps into [0, 1]; a value that is not a number becomes 0.
double clamp01(double x) {
    // Phrased as a negated comparison because comparisons with NaN are false; testing x <= 0.0
    // instead would let NaN through to the result.
    if (!(x > 0.0)) return 0.0;
    return x > 1.0 ? 1.0 : x;
}

// Index of the setting named `name` in the type's settings, or -1.
int findSetting(const ModuleType& type, const std::string& name) {
    for (size_t k = 0; k < type.params.size(); ++k)
        if (type.params[k].name == name) return static_cast<int>(k);
    return -1;
}

// Null means the id is unknown, which keeps that case apart from a valid index 0. The pointer
// refers into the map and lasts only as long as its entry.
const int* findNode(const NodeIds& ids, const std::string& id) {
    auto it = ids.find(id);
    return it == ids.end() ? nullptr : &it->second;
}

// Names the place in the project for error messages: control 2, target 0 gives
// $.parameters[2].targets[0].
std::string targetPath(size_t control, size_t target) {
    return "$.parameters[" + std::to_string(control) + "].targets[" + std::to_string(target) + "]";
}

}  // namespace

// Turns node and setting names into indices, so that bindings[i] holds the targets of
// project.parameters[i]. The code relies on fail() not returning, since *node is read right after
// the null check.
void compileBindings(Graph& graph, const Project& project, const NodeIds& ids) {
    graph.bindings.assign(project.parameters.size(), {});
    // Lives outside both loops, so a node setting claimed twice is caught within one control as
    // well as between two. Otherwise the binding applied last would decide the value.
    std::set<std::pair<int, int>> bound;
    for (size_t i = 0; i < project.parameters.size(); ++i) {
        const ParameterSpec& control = project.parameters[i];
        std::vector<Binding>& list = graph.bindings[i];
        list.reserve(control.targets.size());
        for (size_t j = 0; j < control.targets.size(); ++j) {
            const ParamTarget& t = control.targets[j];
            const std::string b = targetPath(i, j);
            const int* node = findNode(ids, t.node);
            if (!node) fail(b + ".node", "unknown node '" + t.node + "'");
            const ModuleType* type = graph.nodes[*node].type;
            if (!type) fail(b + ".node", "input and output nodes have no parameters");
            const int k = findSetting(*type, t.param);
            if (k < 0)
                fail(b + ".param", "'" + type->name + "' has no parameter '" + t.param + "'");
            const ParamDesc& desc = type->params[k];
            if (desc.fixed)
                fail(b + ".param",
                     "'" + t.param + "' is fixed when the plugin loads and cannot be automated");
            if (!bound.insert({*node, k}).second)
                fail(b, "'" + t.node + "." + t.param + "' is already driven by another parameter");
            // A target may run downwards, such as from 24 to -60. The ends are sorted for the
            // limit check only; the binding keeps their direction.
            const double lo = std::min(t.from, t.to);
            const double hi = std::max(t.from, t.to);
            // The tolerance absorbs rounding: 0.1 stored as a float widens to slightly more than
            // the double 0.1, and an exact test would refuse it.
            if (static_cast<double>(desc.min) - 0.000001 > lo ||
                hi > static_cast<double>(desc.max) + 0.000001)
                fail(b, "range [" + formatGeneral(t.from) + ", " + formatGeneral(t.to) +
                            "] exceeds '" + t.param + "' limits [" + formatGeneral(desc.min) +
                            ", " + formatGeneral(desc.max) + "]");
            list.push_back(Binding{*node, k, t, control.min, control.max, !desc.choices.empty()});
        }
    }
}

// Must run after compileBindings, whose lists it reads, and before compileRoutes, which needs
// appliedValues and marks entries in the arrays reset at the end here.
void applyStartingValues(Graph& graph, const Project& project, const std::atomic<double>* values,
                         int valueCount) {
    const size_t n = project.parameters.size();
    graph.appliedValues.resize(n);
    // Controls beyond valueCount start at their default: with three controls and a count of 2, the
    // third does not read values.
    for (size_t i = 0; i < n; ++i)
        graph.appliedValues[i] = static_cast<int>(i) < valueCount
                                     ? values[i].load(std::memory_order_relaxed)
                                     : project.parameters[i].defaultValue;
    for (size_t i = 0; i < n; ++i) {
        for (const Binding& b : graph.bindings[i]) {
            ParamState& st = graph.nodes[b.node].states[b.param];
            // Setting both to the same number means the setting starts at its value with no
            // distance left to move.
            st.current = st.target = bindingValue(b, graph.appliedValues[i]);
        }
    }
    graph.parameters = project.parameters;
    graph.controlModulated.assign(n, 0);
    graph.smoothedValues.assign(n, 0.0);
    graph.controlMod.assign(n, 0.0f);
}

// Resolves each route to indices. Unlike bindings, several routes may share one target, as nothing
// here rejects a repeat.
void compileRoutes(Graph& graph, const Project& project, const NodeIds& ids) {
    graph.routes.reserve(project.modulations.size());
    for (size_t i = 0; i < project.modulations.size(); ++i) {
        const ModulationSpec& m = project.modulations[i];
        const std::string r = "$.modulations[" + std::to_string(i) + "]";
        const int* source = findNode(ids, m.source);
        if (!source) fail(r + ".source", "unknown node '" + m.source + "'");
        const ModuleType* sourceType = graph.nodes[*source].type;
        if (!sourceType || !sourceType->modulator)
            fail(r + ".source", "'" + m.source + "' is not a modulator");
        // The -1 entries mark what is unused: a route fills in either control, or node and param,
        // never both.
        ModRoute route{*source, -1, -1, -1, static_cast<float>(m.amount)};
        if (!m.targetControl.empty()) {
            int control = -1;
            for (size_t c = 0; c < project.parameters.size() && control < 0; ++c)
                if (project.parameters[c].id == m.targetControl) control = static_cast<int>(c);
            if (control < 0) fail(r + ".target", "unknown control '" + m.targetControl + "'");
            route.control = control;
            graph.controlModulated[control] = 1;
            // Starts from the applied value rather than the 0 left by applyStartingValues, so
            // smoothing does not begin from a false position.
            graph.smoothedValues[control] = graph.appliedValues[control];
        } else {
            const int* node = findNode(ids, m.targetNode);
            if (!node) fail(r + ".target", "unknown node '" + m.targetNode + "'");
            const ModuleType* type = graph.nodes[*node].type;
            // Input and output nodes have no type; they yield -1 and are refused with the same
            // message as an unknown setting.
            const int k = type ? findSetting(*type, m.targetParam) : -1;
            if (k < 0)
                fail(r + ".target",
                     "'" + m.targetNode + "' has no setting '" + m.targetParam + "'");
            if (type->params[k].fixed)
                fail(r + ".target",
                     "'" + m.targetParam + "' is fixed when the plugin loads and cannot move");
            route.node = *node;
            route.param = k;
            graph.nodes[*node].states[k].modulated = true;
        }
        graph.routes.push_back(route);
    }
}

// Maps a control value to a setting value, either by picking from the target's list or by scaling
// into its range.
float bindingValue(const Binding& b, double v) {
    const ParamTarget& t = b.target;
    if (!t.values.empty()) {
        const double last = static_cast<double>(t.values.size() - 1);
        double k = v - b.controlMin;
        // With controlMin 0 and three values, v = 1.6 rounds to index 2, and v = 7 is clamped to
        // 2. NaN is handled first because clamp would pass it on, and converting it to an index is
        // undefined.
        k = std::isnan(k) ? 0.0 : std::clamp(dsp::roundHalfAway(k), 0.0, last);
        return static_cast<float>(t.values[static_cast<size_t>(k)]);
    }
    double x =
        b.controlMax > b.controlMin ? (v - b.controlMin) / (b.controlMax - b.controlMin) : 0.0;
    x = clamp01(x);
    // Clamping came first, so pow gets no negative base. A skew of 2 turns 0.5 into 0.25, while 0
    // and 1 stay put for any positive skew.
    if (t.skew != 1.0) x = std::pow(x, t.skew);
    // Halfway, a log target from 20 to 20000 gives 20 * sqrt(1000), about 632; a linear one from
    // -60 to 24 gives -18.
    double r = t.scale == ParamTarget::Log ? t.from * std::pow(t.to / t.from, x)
                                           : t.from + (t.to - t.from) * x;
    if (b.stepped) r = dsp::roundHalfAway(r);
    // A log target starting at 0 divides by zero and can end as 0 times infinity, which is NaN;
    // the result then falls back to from.
    if (!std::isfinite(r)) r = std::isfinite(t.from) ? t.from : 0.0;
    return static_cast<float>(r);
}

// Converts s to a position from 0 to 1 along the taper, adds the route sum there and converts
// back, so an amount of 0.25 means a quarter of the control's travel, not of its value range.
double modulatedControlValue(const ParameterSpec& p, double s, float routeSum) {
    const double lo = p.min;
    const double hi = p.max;
    const bool labelled = !p.labels.empty();
    // A log taper needs a positive lower end; without one the control is treated as linear.
    const bool logTaper = p.taper == ParameterSpec::TaperLog && lo > 0.0;
    const bool slowTaper = p.taper == ParameterSpec::TaperSlow;
    double t = clamp01(hi > lo ? (s - lo) / (hi - lo) : 0.0);
    if (!labelled) {
        // These undo the tapers applied at the end, so a zero route sum returns s itself when in
        // range. For 20 to 20000, s = 200 gives log(10) / log(1000), a third. max(lo, s) keeps the
        // logarithm from going below zero.
        if (logTaper)
            t = clamp01(std::log(std::max(lo, s) / lo) / std::log(hi / lo));
        else if (slowTaper)
            t = std::sqrt(t);
    }
    const double m = std::isfinite(routeSum) ? static_cast<double>(routeSum) : 0.0;
    const double u = clamp01(t + m);
    // Labelled controls ignore the taper and land on whole steps: over 0 to 3, u = 0.5 gives 1.5,
    // which rounds to 2.
    if (labelled) return dsp::roundHalfAway(lo + (hi - lo) * u);
    if (logTaper) return lo * std::pow(hi / lo, u);
    // Over 0 to 100, s = 25 sits at position 0.5; a sum of 0.25 moves it to 0.75, giving 56.25.
    if (slowTaper) return lo + (hi - lo) * u * u;
    return lo + (hi - lo) * u;
}

}  // namespace orvane::detail
