// The synth's audio side never allocates or frees: every operator new and delete of
// this test program is counted while the counter is armed, and warm process calls with
// notes, stealing, mode changes, sample zones and all filters count none.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/testing/synth_runner.h"

namespace {

// Replacing the global allocation functions needs program-wide state.
std::atomic<bool> gArmed{false};
std::atomic<long> gAllocations{0};

void* allocate(std::size_t size, std::size_t alignment = 0) {
    if (gArmed.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
    if (size == 0) size = 1;
    if (alignment > alignof(std::max_align_t))
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    return std::malloc(size);
}

void release(void* p) noexcept {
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

namespace orvane::modules::synth {
namespace {

using orvane::testing::makeZone;
using orvane::testing::Synth;
using orvane::testing::SynthRunner;

TEST(SynthAllocation, WarmProcessCallsAllocateAndFreeNothing) {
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

    gArmed = true;
    for (int block = 0; block < 2000; ++block) {
        Synth& synth = s.synth();
        synth.setParam(filter1, static_cast<float>(block % 11));
        synth.setParam(filter2, static_cast<float>((block / 11) % 11));
        synth.setParam(mode, static_cast<float>((block / 200) % 3));
        for (int k = 0; k < 70; ++k) {  // past the queue
            const int note = 30 + (block * 7 + k * 5) % 70;
            if ((block + k) % 3 == 0)
                synth.noteOff(note, k % 40);
            else
                synth.noteOn(note, 0.5f, k % 40);
        }
        synth.pitchBend(static_cast<float>(block % 5) / 5.0f - 0.4f);
        synth.modWheel(0.5f);
        if (block % 500 == 499) synth.allNotesOff();
        synth.process(in, out, 32);
    }
    gArmed = false;
    EXPECT_EQ(gAllocations.load(), 0);
}

}  // namespace
}  // namespace orvane::modules::synth
