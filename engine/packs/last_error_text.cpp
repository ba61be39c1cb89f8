// Windows: the text of the calling thread's last system error.
#ifdef _WIN32

#include "engine/packs/last_error_text.h"

#include <windows.h>

namespace orvane {

std::string lastErrorText() { return "error " + std::to_string(GetLastError()); }

}  // namespace orvane

#endif
