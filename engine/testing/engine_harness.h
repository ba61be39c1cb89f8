// An engine over probe modules for engine tests: the probe types, and a way to
// run one host block and get its stereo output.
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/testing/probe_module.h"

namespace orvane::testing {

// Adds the probe types engine tests use:
//   "probe"   probeType: input "in", one output, settings level, mode, freq
//   "multi"   inputs "in", "side"; outputs "main", "aux"
//   "inst"    instrument without inputs
//   "mod"     modulator with input "in"
//   "fixedp"  probeType plus a fixed setting "size" (1 to 8, default 2)
//   "metered" probeType plus meters "level" and "gr"
void addTestProbeTypes(ProbeBank& bank);

struct StereoBlock {
    std::vector<float> left;
    std::vector<float> right;
};

class EngineHarness {
public:
    explicit EngineHarness(size_t callCapacity = 4096);

    ProbeBank bank;
    Engine engine;

    // Loads and prepares at 48 kHz.
    void start(const Project& project, double rate = 48000.0);
    // One host block on a stereo input (silence when empty), with note events.
    // A sidechain block, when given, feeds the host sidechain input.
    StereoBlock run(int frames, const StereoBlock& input = {},
                    const std::vector<NoteEvent>& events = {},
                    const StereoBlock* sidechain = nullptr);
    // `total` frames of `input` (and `sidechain`, when given) in host blocks of
    // `block` frames, the last one shorter; returns the whole output.
    StereoBlock render(int total, int block, const StereoBlock& input = {},
                       const StereoBlock* sidechain = nullptr);
};

NoteEvent noteOn(int note, float velocity, int offset = 0);
NoteEvent noteOff(int note, int offset = 0);
NoteEvent sustain(float value, int offset = 0);

}  // namespace orvane::testing
