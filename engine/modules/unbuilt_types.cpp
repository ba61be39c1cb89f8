// Temporary descriptors for module types whose modules are still being written.
// Each entry moves to its own module file and leaves this list.
#include "engine/modules/types.h"

namespace orvane::modules {
namespace {
ModuleType unbuilt(const char* name) {
    ModuleType t;
    t.name = name;
    t.create = makeUnavailable;
    return t;
}
}  // namespace


}  // namespace orvane::modules
