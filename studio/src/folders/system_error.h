// The system's description of a failed call as the studio shows it: the
// description with its error number, "No such file or directory (os error 2)".
#pragma once

#include <string>
#include <system_error>

namespace orvane_studio {

// The text of the error number `number` (an errno value).
std::string system_error_text(int number);

// The text of a failure reported by the standard library's file functions.
std::string system_error_text(const std::error_code& error);

}  // namespace orvane_studio
