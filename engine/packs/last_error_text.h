// Windows: the text of the calling thread's last system error.
#pragma once

#ifdef _WIN32

#include <string>

namespace orvane {

// "error " followed by the decimal value of GetLastError().
std::string lastErrorText();

}  // namespace orvane

#endif
