// A DLL for the tests that asks modulePath() from inside a module other than
// the test program: the path of the DLL itself must come back whole.
#include <cstring>

#include "plugin/win/windows_folders.h"

extern "C" __declspec(dllexport) int orvane_test_module_path(char* out, int size) {
    const std::string path = orvane::plugin::modulePath();
    if (static_cast<int>(path.size()) < size) std::memcpy(out, path.c_str(), path.size() + 1);
    return static_cast<int>(path.size());
}
