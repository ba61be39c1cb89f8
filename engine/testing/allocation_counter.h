// Counts every heap allocation and release of the test program while armed, to
// show that audio-side code neither allocates nor frees, and the most bytes
// that code holds at once. Linking a test that
// uses it replaces the program's global operator new and delete.
#pragma once

namespace orvane::testing {

class AllocationCounter {
public:
    // Starts counting from zero.
    AllocationCounter();
    // Stops counting.
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations plus releases seen since construction.
    long count() const;
    // The most bytes held at once since construction, beyond what was held
    // then (by the allocator's usable sizes).
    long long peak_bytes() const;

private:
    long long baseline_;
};

}  // namespace orvane::testing
