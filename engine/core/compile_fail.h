// Raising a compile fault: "<json path>: <message>".
#pragma once

#include <string>

#include "engine/project/project.h"

namespace orvane::detail {

[[noreturn]] inline void fail(const std::string& path, const std::string& message) {
    throw ProjectError(path + ": " + message);
}

}  // namespace orvane::detail
