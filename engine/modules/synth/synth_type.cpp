/*
 * Builds the synth's module type by passing its name and description to the synthModuleType
 * template, instantiated with the Oscillators section.
 */
#include "engine/modules/synth/oscillators.h"
#include "engine/modules/synth/synth_module.h"
#include "engine/modules/types.h"

namespace orvane::modules {

ModuleType synthType() {
    return synth::synthModuleType<synth::Oscillators>(
        "synth",
        "Synth: up to six oscillators, each analog, wavetable, FM or sample, two filters, "
        "envelopes, LFOs, a modulation matrix");
}

}  // namespace orvane::modules
