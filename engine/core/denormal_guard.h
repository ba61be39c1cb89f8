// Flushes denormal results to zero and treats denormal inputs as zero for the
// guard's lifetime, restoring the previous floating-point control on exit.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <xmmintrin.h>
#define ORVANE_DENORMAL_X86 1
#elif defined(__aarch64__)
#define ORVANE_DENORMAL_ARM64 1
#endif

namespace orvane::detail {

class DenormalGuard {
public:
    DenormalGuard() noexcept {
#if defined(ORVANE_DENORMAL_X86)
        // Writing the control register stalls the pipeline: a caller that flushes
        // already (most hosts do) pays for neither write.
        saved_ = _mm_getcsr();
        if ((saved_ & kFlushBits) != kFlushBits) _mm_setcsr(saved_ | kFlushBits);  // FTZ, DAZ
#elif defined(ORVANE_DENORMAL_ARM64)
        std::uint64_t fpcr;
        asm volatile("mrs %0, fpcr" : "=r"(fpcr));
        saved_ = fpcr;
        fpcr |= kFlushBits;  // FZ (bit 24)
        asm volatile("msr fpcr, %0" : : "r"(fpcr));
#endif
    }
    ~DenormalGuard() {
#if defined(ORVANE_DENORMAL_X86)
        if ((saved_ & kFlushBits) != kFlushBits) _mm_setcsr(saved_);
#elif defined(ORVANE_DENORMAL_ARM64)
        asm volatile("msr fpcr, %0" : : "r"(saved_));
#endif
    }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
#if defined(ORVANE_DENORMAL_X86)
    static constexpr unsigned kFlushBits = 0x8040;
    unsigned saved_ = 0;
#elif defined(ORVANE_DENORMAL_ARM64)
    static constexpr std::uint64_t kFlushBits = std::uint64_t{1} << 24;
    std::uint64_t saved_ = 0;
#endif
};

}  // namespace orvane::detail
