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

ModuleType gainType() { return unbuilt("gain"); }
ModuleType mixType() { return unbuilt("mix"); }
ModuleType widthType() { return unbuilt("width"); }
ModuleType filterType() { return unbuilt("filter"); }
ModuleType saturatorType() { return unbuilt("saturator"); }
ModuleType compressorType() { return unbuilt("compressor"); }
ModuleType delayType() { return unbuilt("delay"); }
ModuleType chorusType() { return unbuilt("chorus"); }
ModuleType reverbType() { return unbuilt("reverb"); }
ModuleType synthType() {
    ModuleType t = unbuilt("synth");
    t.inputs.clear();
    t.instrument = true;
    return t;
}
ModuleType modulatorType() {
    ModuleType t = unbuilt("modulator");
    t.modulator = true;
    return t;
}
ModuleType splitType() { return unbuilt("split"); }
ModuleType pitchType() { return unbuilt("pitch"); }
ModuleType ampType() { return unbuilt("amp"); }
ModuleType dspType() { return unbuilt("dsp"); }

}  // namespace orvane::modules
