// The audio side never allocates or frees: every operator new and delete of
// this test program is counted while the counter is armed, and thousands of
// warm process calls with control moves, note events, node-setting changes,
// tempo and transport changes and meter reads must count none.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/project_builder.h"

namespace {

// Replacing the global allocation functions needs program-wide state.
std::atomic<bool> gArmed{false};
// Allocations and frees share this one total while gArmed is set, so a zero means that neither
// happened.
std::atomic<long> gAllocations{0};

// The count rises before memory is requested, so a failed request counts too. An alignment of 0
// takes the plain malloc path.
void* allocate(std::size_t size, std::size_t alignment = 0) {
    if (gArmed.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
    // malloc(0) may return null, which allocateOrThrow would turn into bad_alloc although a
    // zero-size new is a valid request.
    if (size == 0) size = 1;
    // malloc already meets alignments up to that of max_align_t. Above it, aligned_alloc gets a
    // size rounded up to a multiple of the alignment: 100 bytes at 64 become (100 + 63) / 64 * 64
    // = 128.
    if (alignment > alignof(std::max_align_t))
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    return std::malloc(size);
}

// free accepts memory from malloc and aligned_alloc alike, so this one function can back all the
// delete forms below.
void release(void* p) noexcept {
    // Returning before the counter keeps deletes of null, which free nothing, out of the total.
    if (!p) return;
    if (gArmed.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
    std::free(p);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment = 0) {
    void* p = allocate(size, alignment);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t n) { return allocateOrThrow(n); }
void* operator new[](std::size_t n) { return allocateOrThrow(n); }
void* operator new(std::size_t n, std::align_val_t a) {
    return allocateOrThrow(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return allocateOrThrow(n, static_cast<std::size_t>(a));
}
// The nothrow forms report failure as null, so they call allocate directly; an exception leaving a
// noexcept function would end the program.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace orvane {
namespace {

using testing::EngineHarness;
using testing::ProjectBuilder;
using testing::target;

TEST(AudioSideAllocation, WarmProcessCallsAllocateAndFreeNothing) {
    ParameterSpec labelled;
    labelled.id = "shape";
    labelled.max = 3;
    labelled.labels = {"a", "b", "c", "d"};
    labelled.targets = {target("p", "mode", 0, 3)};
    EngineHarness h(0);
    // Two parallel paths lead from in to out, one of them through the node with latency, and s
    // feeds out without an input. One lfo route moves a control and the other a node setting.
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
    // Buffers, events and name strings are built ahead of the counted loop, so their own
    // allocations stay out of the total.
    std::vector<float> inL(kFrames, 0.25f), inR(kFrames, -0.25f), outL(kFrames), outR(kFrames);
    const float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    const std::vector<NoteEvent> events = {testing::noteOn(60, 0.8f, 3), testing::sustain(1, 40),
                                           testing::noteOff(60, 100), testing::sustain(0, 200),
                                           NoteEvent{2, 120, 0, 0.5f}};
    const std::string g2 = "g2", gain = "gain", p = "p", mode = "mode";
    const int peak = h.engine.meterSlot("out.peak");
    // The differing periods make the calls coincide in changing combinations. i = 0 meets every
    // condition, so the first warm-up block already takes each branch.
    auto block = [&](int i) {
        h.engine.setParameter(0, -30.0 + (i % 50));
        h.engine.setParameter(1, (i % 10) / 10.0);
        h.engine.setParameter(2, i % 4);
        if (i % 3 == 0) h.engine.setNodeParam(g2, gain, -(i % 20));
        if (i % 5 == 0) h.engine.setNodeParam(p, mode, i % 4);
        if (i % 7 == 0) h.engine.sendEvent(testing::noteOn(40 + i % 20, 0.5f));
        if (i % 11 == 0) h.engine.setTempo(90.0 + i % 40);
        if (i % 13 == 0) h.engine.setTransport(i % 2 == 0, i * 0.5);
        // Block lengths cycle through 256, 255 and 254 frames, so they vary without exceeding the
        // buffers.
        h.engine.process(ins, 2, outs, 2, kFrames - (i % 3), events.data(),
                         static_cast<int>(events.size()), nullptr, 0);
        h.engine.readMeter(peak);
        if (i % 97 == 0) h.engine.reset();
    };
    for (int i = 0; i < 20; ++i) block(i);  // warm up: the pending graph is taken

    gAllocations = 0;
    gArmed = true;
    for (int i = 0; i < 3000; ++i) block(i);
    // Disarmed before the check, so that whatever the test library allocates to report a failure
    // is not counted.
    gArmed = false;
    EXPECT_EQ(gAllocations.load(), 0);
}

// Guards the test above: its zero would prove nothing if the replaced operators were not the ones
// in use.
TEST(AudioSideAllocation, CounterSeesAllocations) {
    gAllocations = 0;
    gArmed = true;
    // One allocation is for the vector object and one for its 100 ints; reset() then frees both,
    // which makes four.
    auto v = std::make_unique<std::vector<int>>(100);
    v.reset();
    gArmed = false;
    EXPECT_EQ(gAllocations.load(), 4) << "two allocations and two frees";
}

}  // namespace
}  // namespace orvane
