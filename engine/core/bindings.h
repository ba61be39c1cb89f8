// Control bindings and modulation routes: the compile stages that check a
// project's control targets and modulation routes and compile them into the
// graph, and the two mappings block processing applies to control values.
#pragma once

#include <atomic>
#include <map>
#include <string>

#include "engine/core/graph.h"
#include "engine/project/project.h"

namespace orvane::detail {

// Node id to node index, as the compiler built it.
using NodeIds = std::map<std::string, int>;

// Stage 1: one Binding list per control. Throws ProjectError.
void compileBindings(Graph& graph, const Project& project, const NodeIds& ids);

// Stage 2: the controls' starting values (`values` holds the engine's first
// `valueCount` control values; later controls start at their defaults) drive
// the bound settings; per-control lists get their final size.
void applyStartingValues(Graph& graph, const Project& project, const std::atomic<double>* values,
                         int valueCount);

// Stage 3: modulation routes. Throws ProjectError.
void compileRoutes(Graph& graph, const Project& project, const NodeIds& ids);

// Setting value of a control value through one binding. A value that is not a
// number maps as the control's lowest value.
float bindingValue(const Binding& binding, double value);

// Control value of a modulated control from its smoothed value and the sum of
// its route contributions (a sum that is not finite counts as 0).
double modulatedControlValue(const ParameterSpec& control, double smoothed, float routeSum);

}  // namespace orvane::detail
