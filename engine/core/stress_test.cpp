// Concurrency: loads, collectGarbage and node-setting changes on the control
// thread while the audio thread processes and resets and other threads move
// controls, send note events and read meters. Bounded by a count of loads;
// meant to run under ThreadSanitizer and AddressSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/project_builder.h"

namespace orvane {
namespace {

using testing::ProjectBuilder;
using testing::target;

Project chain(int probes, const std::string& extraControl) {
    ProjectBuilder b;
    std::string previous = "in";
    for (int i = 0; i < probes; ++i) {
        const std::string id = "p" + std::to_string(i);
        b.node(id, "metered", {}, {{"latency", i * 3}});
        b.connect(previous, id);
        previous = id;
    }
    b.connect(previous, "out").connect("in", "out");  // two paths: an alignment delay
    b.node("s", "inst").connect("s", "out");
    b.node("lfo", "mod", {}, {{"control", 0.1}});
    b.control("lvl", 0, 1, 0.5, {target("p0", "level", 0, 1)});
    b.control(extraControl, 0, 3, 1, {target("p0", "mode", 0, 3)});
    b.modulate("lfo", "lvl", 0.5);
    return b.project();
}

TEST(EngineStress, ConcurrentUseEndsWithEveryModuleFreed) {
    constexpr int kLoads = 3000;
    testing::ProbeBank bank(0);
    testing::addTestProbeTypes(bank);
    const Project a = chain(3, "x");
    const Project b = chain(5, "y");
    const Project bad = ProjectBuilder().node("p", "probe", {{"level", 7}}).control("x", 0, 3, 2);
    {
        Engine engine(bank.lookup());
        engine.load(a);
        engine.prepare(48000.0);
        std::atomic<bool> done{false};
        std::atomic<long> blocks{0};
        std::vector<std::thread> threads;
        threads.emplace_back([&] {  // the audio thread
            std::vector<float> in(256, 0.1f), outL(256), outR(256);
            const float* ins[1] = {in.data()};
            float* outs[2] = {outL.data(), outR.data()};
            const NoteEvent notes[2] = {testing::noteOn(60, 0.9f, 5), testing::noteOff(60, 200)};
            for (int i = 0; !done.load(); ++i) {
                engine.setTempo(100.0 + i % 30);
                if (i % 5 == 0) engine.setTransport(i % 2 == 0, i);
                // An audio callback asks what the project is before feeding it.
                const int inputs = engine.isInstrument() ? 0 : 1;
                (void)engine.hasSidechain();
                engine.process(ins, inputs, outs, 2, 1 + i % 256, notes, 2, nullptr, 0);
                if (i % 17 == 0) engine.reset();
                blocks.fetch_add(1, std::memory_order_relaxed);
            }
        });
        threads.emplace_back([&] {  // controls from a GUI or a host
            for (int i = 0; !done.load(); ++i) {
                engine.setParameter(i % 520 - 4, (i % 100) / 33.0);
                (void)engine.parameter(i % 3);
                std::this_thread::yield();
            }
        });
        threads.emplace_back([&] {  // notes from a MIDI thread
            for (int i = 0; !done.load(); ++i) {
                engine.sendEvent(i % 2 ? testing::noteOn(i % 128, 0.5f)
                                       : testing::noteOff(i % 128));
                std::this_thread::yield();
            }
        });
        threads.emplace_back([&] {  // meters read by a GUI
            for (int i = 0; !done.load(); ++i) {
                (void)engine.readMeter(i % 260 - 2);
                std::this_thread::yield();
            }
        });
        int failures = 0;
        for (int i = 0; i < kLoads; ++i) {
            try {
                engine.load(i % 7 == 6 ? bad : (i % 2 ? b : a));
            } catch (const ProjectError&) {
                ++failures;
            }
            engine.setNodeParam("p1", "freq", 100.0 * i);
            (void)engine.meterSlot("p0.level");
            if (i % 3 == 0) engine.collectGarbage();
        }
        done = true;
        for (std::thread& t : threads) t.join();
        engine.collectGarbage();
        EXPECT_EQ(failures, kLoads / 7);
        EXPECT_GT(blocks.load(), 0) << "the audio thread ran beside the loads";
    }
    EXPECT_GT(bank.created(), kLoads * 4);
    EXPECT_EQ(bank.created(), bank.destroyed());
}

}  // namespace
}  // namespace orvane
