#include "engine/testing/engine_harness.h"

namespace orvane::testing {

void addTestProbeTypes(ProbeBank& bank) {
    bank.add(probeType("probe"));

    ModuleType multi = probeType("multi");
    multi.inputs = {"in", "side"};
    multi.outputs = {"main", "aux"};
    bank.add(multi);

    ModuleType inst = probeType("inst");
    inst.inputs.clear();
    inst.instrument = true;
    bank.add(inst);

    ModuleType mod = probeType("mod");
    mod.modulator = true;
    bank.add(mod);

    ModuleType fixed = probeType("fixedp");
    ParamDesc size;
    size.name = "size";
    size.min = 1.0f;
    size.max = 8.0f;
    size.defaultValue = 2.0f;
    size.fixed = true;
    fixed.params.push_back(size);
    bank.add(fixed);

    ModuleType metered = probeType("metered");
    metered.meters = {"level", "gr"};
    bank.add(metered);
}

EngineHarness::EngineHarness(size_t callCapacity)
    : bank(callCapacity), engine((addTestProbeTypes(bank), bank.lookup())) {}

void EngineHarness::start(const Project& project, double rate) {
    engine.load(project);
    engine.prepare(rate);
}

StereoBlock EngineHarness::run(int frames, const StereoBlock& input,
                               const std::vector<NoteEvent>& events) {
    StereoBlock in = input;
    in.left.resize(static_cast<size_t>(frames), 0.0f);
    in.right.resize(static_cast<size_t>(frames), 0.0f);
    StereoBlock out{std::vector<float>(static_cast<size_t>(frames), 0.0f),
                    std::vector<float>(static_cast<size_t>(frames), 0.0f)};
    const float* ins[2] = {in.left.data(), in.right.data()};
    float* outs[2] = {out.left.data(), out.right.data()};
    engine.process(ins, 2, outs, 2, frames, events.data(), static_cast<int>(events.size()), nullptr,
                   0);
    return out;
}

NoteEvent noteOn(int note, float velocity, int offset) {
    return NoteEvent{0, offset, note, velocity};
}
NoteEvent noteOff(int note, int offset) { return NoteEvent{1, offset, note, 0.0f}; }
NoteEvent sustain(float value, int offset) { return NoteEvent{4, offset, 0, value}; }

}  // namespace orvane::testing
