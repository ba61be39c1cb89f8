// Project texts handed over the C interface, read into projects.
#pragma once

#include "engine/project/project.h"

namespace orvane_studio::cabi {

// Parses `json` as strict JSON (no comments, nothing after the value, the
// project reader's nesting limit) and builds the project for `folder` (null is
// ""). Throws std::runtime_error "project.json is not valid JSON: <reason>" for
// text that does not parse, ProjectError (or another standard exception) for a
// project that is not valid.
orvane::Project project_from_text(const char* json, const char* folder);

}  // namespace orvane_studio::cabi
