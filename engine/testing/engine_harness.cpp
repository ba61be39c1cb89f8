/*
 * Drives an Engine whose module types come from a ProbeBank, one host block at a time. The
 * constructor fills the bank and gives the engine its lookup; start loads a project and then
 * prepares, and has to come before audio is run. Each run call makes one engine process call on
 * padded copies of its input, and render cuts a longer signal into blocks and joins what run
 * returns.
 */
#include "engine/testing/engine_harness.h"

#include <algorithm>
#include <utility>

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

// The comma expression adds the types before the lookup is taken. It relies on `bank` being
// declared ahead of `engine`, since members are built in declaration order.
EngineHarness::EngineHarness(size_t callCapacity)
    : bank(callCapacity), engine((addTestProbeTypes(bank), bank.lookup())) {}

void EngineHarness::start(const Project& project, double rate) {
    engine.load(project);
    engine.prepare(rate);
}

StereoBlock EngineHarness::run(int frames, const StereoBlock& input,
                               const std::vector<NoteEvent>& events, const StereoBlock* sidechain) {
    // Works on a copy so that a short input can be padded with silence to `frames`; a longer one
    // is cut.
    StereoBlock in = input;
    in.left.resize(static_cast<size_t>(frames), 0.0f);
    in.right.resize(static_cast<size_t>(frames), 0.0f);
    StereoBlock out{std::vector<float>(static_cast<size_t>(frames), 0.0f),
                    std::vector<float>(static_cast<size_t>(frames), 0.0f)};
    const float* ins[2] = {in.left.data(), in.right.data()};
    float* outs[2] = {out.left.data(), out.right.data()};
    StereoBlock side;
    const float* sides[2] = {nullptr, nullptr};
    // A null sidechain reaches the engine as no channels at all, while an empty block becomes two
    // silent channels.
    if (sidechain) {
        side = *sidechain;
        side.left.resize(static_cast<size_t>(frames), 0.0f);
        side.right.resize(static_cast<size_t>(frames), 0.0f);
        sides[0] = side.left.data();
        sides[1] = side.right.data();
    }
    engine.process(ins, 2, outs, 2, frames, events.data(), static_cast<int>(events.size()),
                   sidechain ? sides : nullptr, sidechain ? 2 : 0);
    return out;
}

StereoBlock EngineHarness::render(int total, int block, const StereoBlock& input,
                                  const StereoBlock* sidechain) {
    auto slice = [](const StereoBlock& from, int start, int frames) {
        StereoBlock part;
        // Copies only what the source still has. With 100 samples and blocks of 64, the second
        // slice holds 36; past the end it stays empty, and run pads the rest.
        for (auto [src, dst] : {std::pair{&from.left, &part.left}, {&from.right, &part.right}}) {
            const int end = std::min<int>(start + frames, static_cast<int>(src->size()));
            if (start < end) dst->assign(src->begin() + start, src->begin() + end);
        }
        return part;
    };
    StereoBlock out;
    // `block` must be positive for the loop to advance. A total of 100 with blocks of 64 runs 64
    // and then 36 frames.
    for (int start = 0; start < total; start += block) {
        const int frames = std::min(block, total - start);
        const StereoBlock side = sidechain ? slice(*sidechain, start, frames) : StereoBlock{};
        const StereoBlock part =
            run(frames, slice(input, start, frames), {}, sidechain ? &side : nullptr);
        out.left.insert(out.left.end(), part.left.begin(), part.left.end());
        out.right.insert(out.right.end(), part.right.begin(), part.right.end());
    }
    return out;
}

// The first field of a NoteEvent selects its kind: 0 here, 1 for noteOff and 4 for sustain, which
// carries its value in the velocity's place.
NoteEvent noteOn(int note, float velocity, int offset) {
    return NoteEvent{0, offset, note, velocity};
}
NoteEvent noteOff(int note, int offset) { return NoteEvent{1, offset, note, 0.0f}; }
NoteEvent sustain(float value, int offset) { return NoteEvent{4, offset, 0, value}; }

}  // namespace orvane::testing
