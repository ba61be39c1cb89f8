/*
 * Sends the program's global new and delete through allocate and release, which keep a running
 * total of the bytes held whether or not a counter is armed. While armed, they also count calls
 * and raise the peak. Constructing an AllocationCounter notes the current total as its baseline,
 * resets the figures and arms the counting; destroying it disarms. The figures belong to the whole
 * program, so calls from any thread are counted and only one counter should live at a time.
 */
#include "engine/testing/allocation_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Replacing the global allocation functions needs program-wide state.
std::atomic<bool> gArmed{false};
std::atomic<long> gAllocations{0};
// Bytes held by the program, and the most held while armed.
std::atomic<long long> gHeld{0};
std::atomic<long long> gPeak{0};

// Updates the total even when disarmed, so a block allocated before arming and freed afterwards
// still balances.
void noteHeld(long long change) {
    const long long now = gHeld.fetch_add(change, std::memory_order_relaxed) + change;
    if (!gArmed.load(std::memory_order_relaxed)) return;
    long long peak = gPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads `peak`, so the loop ends once this total is stored or another
    // thread has stored one at least as high.
    while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void* allocate(std::size_t size, std::size_t alignment = 0) {
    if (gArmed.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
    // malloc(0) may return null, which allocateOrThrow would take for a failure.
    if (size == 0) size = 1;
    // aligned_alloc is given a multiple of the alignment: 100 bytes at alignment 64 become 128.
    void* p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc(size);
    if (p) noteHeld(static_cast<long long>(malloc_usable_size(p)));
    return p;
}

void release(void* p) noexcept {
    if (!p) return;
    if (gArmed.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
    // The size must be read before the block is freed; it is the same measure that allocate added.
    noteHeld(-static_cast<long long>(malloc_usable_size(p)));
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

namespace orvane::testing {

AllocationCounter::AllocationCounter() : baseline_(gHeld.load()) {
    // Arming comes last, so nothing is counted against figures that are not yet reset.
    gAllocations = 0;
    gPeak = baseline_;
    gArmed = true;
}

AllocationCounter::~AllocationCounter() { gArmed = false; }

long AllocationCounter::count() const { return gAllocations.load(); }

long long AllocationCounter::peak_bytes() const { return gPeak.load() - baseline_; }

}  // namespace orvane::testing
