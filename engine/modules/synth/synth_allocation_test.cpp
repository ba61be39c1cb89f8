// The synth's audio side never allocates or frees: warm process calls with
// notes, stealing, mode changes, sample zones and all filters count none.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/testing/allocation_counter.h"
#include "engine/testing/synth_runner.h"

namespace orvane::modules::synth {
namespace {

using orvane::testing::makeZone;
using orvane::testing::Synth;
using orvane::testing::SynthRunner;

// Everything that has to allocate, such as the zones, the buffers and the index lookups by name,
// is done before the counter exists, so the count covers only the calls a host makes while audio
// runs.
TEST(SynthAllocation, WarmProcessCallsAllocateAndFreeNothing) {
    // Choice settings take positions, not labels: "voices" at 2 selects "3", so the note flood
    // below has just three voices to compete for.
    SynthRunner s({{"layout.oscillators", 5},
                   {"layout.filters", 2},
                   {"layout.lfos", 3},
                   {"layout.envelopes", 2},
                   {"osc2.type", 1},
                   {"osc3.type", 2},
                   {"osc4.type", 3},
                   {"osc5.unison", 9},
                   {"osc6.sync", 1},
                   {"fm.1to3", 0.5f},
                   {"sub.level", 0.3f},
                   {"noise.level", 0.2f},
                   {"mod1.source", 1},
                   {"mod1.dest", 7},
                   {"voices", 2}});
    // zones[3] belongs to oscillator 4, whose type is set to 3 above.
    s.synth().oscillatorSection().zones[3] = {
        makeZone(std::vector<float>(4800, 0.25f), 44100.0, true),
        makeZone(std::vector<float>(100, -0.25f), 48000.0, false)};
    const int filter1 = s.index("filter1.type");
    const int filter2 = s.index("filter2.type");
    const int mode = s.index("mode");
    // Warm: the first blocks see every path once.
    s.synth().noteOn(60, 1.0f, 0);
    std::vector<float> left(32), right(32);
    float* out[2] = {left.data(), right.data()};
    PortInputs in;
    s.synth().process(in, out, 32);

    {
        orvane::testing::AllocationCounter counter;
        for (int block = 0; block < 2000; ++block) {
            Synth& synth = s.synth();
            // There are 11 filter types. Filter 2 moves on once filter 1 has gone through them
            // all, so 121 blocks cover every pair.
            synth.setParam(filter1, static_cast<float>(block % 11));
            synth.setParam(filter2, static_cast<float>((block / 11) % 11));
            synth.setParam(mode, static_cast<float>((block / 200) % 3));
            for (int k = 0; k < 70; ++k) {  // past the queue
                // Notes stay within 30 to 99. Stepping by 5 modulo 70 gives only 14 different
                // notes per block, so each comes up five times.
                const int note = 30 + (block * 7 + k * 5) % 70;
                if ((block + k) % 3 == 0)
                    synth.noteOff(note, k % 40);
                else
                    synth.noteOn(note, 0.5f, k % 40);
            }
            synth.pitchBend(static_cast<float>(block % 5) / 5.0f - 0.4f);
            synth.modWheel(0.5f);
            // Happens four times, at blocks 499, 999, 1499 and 1999, with that block's events
            // already sent.
            if (block % 500 == 499) synth.allNotesOff();
            synth.process(in, out, 32);
        }
        EXPECT_EQ(counter.count(), 0);
    }
}

}  // namespace
}  // namespace orvane::modules::synth
