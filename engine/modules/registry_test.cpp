/*
 * Checks the list of module types and its lookup, the pass-through module, and what the base class
 * does with several outputs, then renders each listed type to show that non-finite settings leave
 * no trace. The pass-through and base class tests share one set of buffers whose outputs start at
 * 9, so a skipped sample can be told from one written as silence. The last test runs each type
 * twice, sends the bad values only in the second run and before its note, and compares audio and
 * control value exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/module.h"
#include "engine/testing/module_runner.h"

namespace orvane {
namespace {

TEST(ModuleRegistry, ListsTheFifteenTypesInTheirFixedOrder) {
    const std::vector<std::string> expected = {
        "gain",   "mix",   "width",     "filter", "saturator", "compressor", "delay", "chorus",
        "reverb", "synth", "modulator", "split",  "pitch",     "amp",        "dsp"};
    const auto& types = moduleTypes();
    // Must stop the test on a mismatch, because the loop below indexes the list by the expected
    // count.
    ASSERT_EQ(types.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(types[i].name, expected[i]) << i;
    EXPECT_EQ(&moduleTypes(), &types) << "one list for the whole program";
}

TEST(ModuleRegistry, FindsTypesByExactName) {
    // Compares addresses, not contents: the lookup has to return the list's own entry, here the
    // last of the fifteen, and not a copy.
    EXPECT_EQ(findModuleType("dsp"), &moduleTypes()[14]);
    EXPECT_EQ(findModuleType("gain"), &moduleTypes()[0]);
    // The last two differ from "gain" only by case and by a trailing space, so a lookup that
    // folded or trimmed names would fail here.
    for (const char* missing : {"input", "output", "sidechain", "", "Gain", "gain "})
        EXPECT_EQ(findModuleType(missing), nullptr) << '"' << missing << '"';
}

TEST(ModuleRegistry, OnlyTheSynthIsAnInstrumentAndOnlyTheModulatorModulates) {
    for (const ModuleType& t : moduleTypes()) {
        EXPECT_EQ(t.instrument, t.name == "synth") << t.name;
        EXPECT_EQ(t.modulator, t.name == "modulator") << t.name;
        EXPECT_TRUE(static_cast<bool>(t.create)) << t.name;
        EXPECT_LE(t.inputs.size(), 4u) << t.name;
    }
}

// Two ports of input and three outputs of 8 frames, prefilled with a marker so
// that untouched samples show.
struct Buffers {
    std::vector<float> inL{1, 2, 3, 4, 5, 6, 7, 8}, inR{-1, -2, -3, -4, -5, -6, -7, -8};
    // Points into the vectors of this same object, so a copied Buffers would still refer to the
    // original's samples.
    const float* inPair[2] = {inL.data(), inR.data()};
    // Six channels for three stereo outputs: output p uses out[2p] and out[2p + 1], so output 1 is
    // out[2] and out[3].
    std::vector<std::vector<float>> out =
        std::vector<std::vector<float>>(6, std::vector<float>(8, 9.0f));
    float* pairs[3][2] = {{out[0].data(), out[1].data()},
                          {out[2].data(), out[3].data()},
                          {out[4].data(), out[5].data()}};
    float* const* outs[3] = {pairs[0], pairs[1], pairs[2]};
};

TEST(UnavailableModule, CopiesAConnectedInputExactly) {
    auto m = makeUnavailable();
    Buffers b;
    PortInputs in;
    in.ports[0] = b.inPair;
    in.connected[0] = true;
    m->process(in, b.pairs[0], 8);
    EXPECT_EQ(b.out[0], b.inL);
    EXPECT_EQ(b.out[1], b.inR);
    // The pass-through does not override these three, so the values come from the base class.
    EXPECT_EQ(m->latencySamples(), 0);
    EXPECT_EQ(m->control(), 0.0f);
    EXPECT_EQ(m->meter(3), 0.0f);
}

TEST(UnavailableModule, IsSilentWithoutAConnectedInput) {
    auto m = makeUnavailable();
    Buffers b;
    PortInputs in;
    in.ports[0] = b.inPair;  // present but not connected
    m->process(in, b.pairs[0], 8);
    EXPECT_EQ(b.out[0], std::vector<float>(8, 0.0f));
    EXPECT_EQ(b.out[1], std::vector<float>(8, 0.0f));

    PortInputs nullPort;
    nullPort.connected[0] = true;  // connected, but the pointer is null
    // Fresh buffers are needed: those in b are already zero and would pass even if nothing were
    // written.
    Buffers c;
    m->process(nullPort, c.pairs[0], 8);
    EXPECT_EQ(c.out[0], std::vector<float>(8, 0.0f));
}

TEST(UnavailableModule, WritesNothingForZeroFrames) {
    auto m = makeUnavailable();
    Buffers b;
    PortInputs in;
    in.ports[0] = b.inPair;
    in.connected[0] = true;
    m->process(in, b.pairs[0], 0);
    m->processOutputs(in, b.outs, 3, 0);
    for (const auto& ch : b.out) EXPECT_EQ(ch, std::vector<float>(8, 9.0f));
}

TEST(UnavailableModule, SeveralOutputsGetTheInputFirstAndSilenceAfter) {
    auto m = makeUnavailable();
    Buffers b;
    PortInputs in;
    in.ports[0] = b.inPair;
    in.connected[0] = true;
    m->processOutputs(in, b.outs, 3, 8);
    EXPECT_EQ(b.out[0], b.inL);
    EXPECT_EQ(b.out[1], b.inR);
    for (int ch = 2; ch < 6; ++ch) EXPECT_EQ(b.out[ch], std::vector<float>(8, 0.0f)) << ch;
}

// The base processOutputs runs process on the first output only.
class Doubler final : public Module {
public:
    void prepare(double, int) override {}
    void setParam(int, float) override {}
    // Reads port 0 without checking it, so the caller must connect an input.
    void process(const PortInputs& in, float* const* out, int frames) override {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i) out[c][i] = 2.0f * in.ports[0][c][i];
    }
};

TEST(ModuleBase, ProcessOutputsWritesTheFirstOutputAndLeavesTheOthers) {
    Doubler m;
    Buffers b;
    PortInputs in;
    in.ports[0] = b.inPair;
    in.connected[0] = true;
    m.processOutputs(in, b.outs, 3, 8);
    // The last left input is 8 and the first right input is -1, which double to 16 and -2.
    EXPECT_EQ(b.out[0][7], 16.0f);
    EXPECT_EQ(b.out[1][0], -2.0f);
    // The marker survives here, whereas the pass-through overrides processOutputs and fills these
    // outputs with zeros.
    for (int ch = 2; ch < 6; ++ch) EXPECT_EQ(b.out[ch], std::vector<float>(8, 9.0f)) << ch;
}

// A setting value that is not a finite number changes nothing in any module
// type: the module renders exactly as if it had never been sent.
TEST(ModuleSettings, NonFiniteValuesChangeNothing) {
    // NaN and the infinities fail in different ways: std::clamp returns NaN unchanged but turns
    // infinity into a range end, so the reverb's mix would jump from 0.25 to 1 without its finite
    // check.
    const float kNonFinite[] = {std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity()};
    testing::StereoSignal in{std::vector<float>(512), std::vector<float>(512)};
    for (size_t i = 0; i < in.left.size(); ++i) {
        in.left[i] = 0.5f * std::sin(0.07f * static_cast<float>(i));
        in.right[i] = 0.3f * std::sin(0.011f * static_cast<float>(i));
    }
    for (const ModuleType& type : moduleTypes()) {
        testing::StereoSignal out[2];
        float control[2] = {};
        // Run 0 is the reference; run 1 has a new runner, so nothing carries over from the first.
        for (int k = 0; k < 2; ++k) {
            testing::ModuleRunner run(type);
            if (k == 1) {
                for (size_t i = 0; i < type.params.size(); ++i)
                    for (float v : kNonFinite) run.module().setParam(static_cast<int>(i), v);
            }
            run.module().noteOn(60, 1.0f, 0);
            out[k] = run.process(in);
            control[k] = run.module().control();
        }
        // No tolerance is needed, as both runs do the same arithmetic; a NaN in the output also
        // fails, since it never equals itself.
        EXPECT_EQ(out[1].left, out[0].left) << type.name;
        EXPECT_EQ(out[1].right, out[0].right) << type.name;
        EXPECT_EQ(control[1], control[0]) << type.name;
    }
}

}  // namespace
}  // namespace orvane
