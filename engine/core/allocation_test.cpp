// The audio side never allocates or frees: thousands of
// warm process calls with control moves, note events, node-setting changes,
// tempo and transport changes and meter reads must count none.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/testing/allocation_counter.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/project_builder.h"

namespace orvane {
namespace {

using testing::EngineHarness;
using testing::ProjectBuilder;
using testing::target;

// Setup and a short warm-up run first, then the same block() calls are repeated under the counter,
// which must still read zero.
TEST(AudioSideAllocation, WarmProcessCallsAllocateAndFreeNothing) {
    ParameterSpec labelled;
    labelled.id = "shape";
    labelled.max = 3;
    labelled.labels = {"a", "b", "c", "d"};
    labelled.targets = {target("p", "mode", 0, 3)};
    EngineHarness h(0);
    // The lfo drives both kinds of route: the control lvl, which in turn drives p.level, and the
    // setting p.freq directly. The slow branch runs beside the main chain, so paths with and
    // without the latency node meet at out.
    h.start(ProjectBuilder()
                .node("g1", "gain")
                .node("p", "metered")
                .node("g2", "gain")
                .node("slow", "probe", {}, {{"latency", 10}})
                .node("s", "inst")
                .node("lfo", "mod", {}, {{"control", 0.3}})
                .node("w", "width")
                .connect("in", "g1")
                .connect("g1", "p")
                .connect("p", "g2")
                .connect("g2", "w")
                .connect("w", "out")
                .connect("in", "slow")
                .connect("slow", "out")
                .connect("s", "out")
                .control("vol", -60, 24, 0, {target("g1", "gain", -60, 24)})
                .control("lvl", 0, 1, 0.5, {target("p", "level", 0, 1)})
                .control(labelled)
                .modulate("lfo", "lvl", 0.25)
                .modulate("lfo", "p.freq", -0.5));

    constexpr int kFrames = 256;
    std::vector<float> inL(kFrames, 0.25f), inR(kFrames, -0.25f), outL(kFrames), outR(kFrames);
    const float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    const std::vector<NoteEvent> events = {testing::noteOn(60, 0.8f, 3), testing::sustain(1, 40),
                                           testing::noteOff(60, 100), testing::sustain(0, 200),
                                           NoteEvent{2, 120, 0, 0.5f}};
    // Names and the meter slot are prepared once, so the measured loop neither builds strings nor
    // looks up the meter by name.
    const std::string g2 = "g2", gain = "gain", p = "p", mode = "mode";
    const int peak = h.engine.meterSlot("out.peak");
    auto block = [&](int i) {
        // Values stay inside the declared ranges: -30 to 19 for vol, 0 to 0.9 for lvl and 0 to 3
        // for the labelled control.
        h.engine.setParameter(0, -30.0 + (i % 50));
        h.engine.setParameter(1, (i % 10) / 10.0);
        h.engine.setParameter(2, i % 4);
        if (i % 3 == 0) h.engine.setNodeParam(g2, gain, -(i % 20));
        if (i % 5 == 0) h.engine.setNodeParam(p, mode, i % 4);
        if (i % 7 == 0) h.engine.sendEvent(testing::noteOn(40 + i % 20, 0.5f));
        if (i % 11 == 0) h.engine.setTempo(90.0 + i % 40);
        // Start and stop alternate because 13 is odd: i = 0 passes true, 13 passes false with
        // position 6.5, and 26 passes true again.
        if (i % 13 == 0) h.engine.setTransport(i % 2 == 0, i * 0.5);
        h.engine.process(ins, 2, outs, 2, kFrames - (i % 3), events.data(),
                         static_cast<int>(events.size()), nullptr, 0);
        h.engine.readMeter(peak);
        if (i % 97 == 0) h.engine.reset();
    };
    for (int i = 0; i < 20; ++i) block(i);  // warm up: the pending graph is taken

    // Created after the warm-up, so that building the project and taking the pending graph come
    // before the measured stretch.
    testing::AllocationCounter counter;
    for (int i = 0; i < 3000; ++i) block(i);
    EXPECT_EQ(counter.count(), 0);
}

// Shows that the counter notices both directions, without which a zero in the other test would say
// little.
TEST(AudioSideAllocation, CounterSeesAllocations) {
    testing::AllocationCounter counter;
    auto v = std::make_unique<std::vector<int>>(100);
    v.reset();
    EXPECT_EQ(counter.count(), 4) << "two allocations and two frees";
}

}  // namespace
}  // namespace orvane
