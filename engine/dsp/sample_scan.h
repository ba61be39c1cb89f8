// Passes over host audio on its way into and out of the graph: the copy that
// reads every sample that is not a finite number as +0, and the running peak
// (largest absolute sample) of the samples that pass. They go four samples at a
// time; their results are those of the plain loops, bit for bit.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/dsp/fast_math.h"

namespace orvane::dsp {

// The running peak of a stream of blocks, kept four lanes wide so that a block
// only raises lanes; the lanes are folded into one value once, by `value`.
struct PeakLanes {
    alignas(16) float lanes[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    void clear() { lanes[0] = lanes[1] = lanes[2] = lanes[3] = 0.0f; }
    // Lanes hold no NaN (a sample that is not a number never raises one), so
    // the order of the comparisons does not matter: pairs first, then the two.
    float value() const {
        const float a = lanes[0] > lanes[1] ? lanes[0] : lanes[1];
        const float b = lanes[2] > lanes[3] ? lanes[2] : lanes[3];
        const float m = a > b ? a : b;
        return m > 0.0f ? m : 0.0f;
    }
};

// What the passes share: reading samples four at a time, as bits or as
// magnitudes, and the peak lanes as one vector.
namespace scan {

inline constexpr std::uint32_t kExponent = 0x7f800000u;
inline constexpr std::uint32_t kMagnitude = 0x7fffffffu;

// The bits of four samples with every sample that is not a finite number (all
// exponent bits set) cleared to +0.
inline Uint4 finiteOrZero(Uint4 bits) {
    return bits & ~std::bit_cast<Uint4>((bits & kExponent) == kExponent);
}

// Four samples' bits, scrubbed when kScrub is set.
template <bool kScrub>
inline Uint4 load4(const float* x) {
    Uint4 bits;
    std::memcpy(&bits, x, sizeof bits);
    if constexpr (kScrub) bits = finiteOrZero(bits);
    return bits;
}

// The last `count` (1 to 3) samples of a run as a group of four, the lanes past
// them +0: they leave a peak and a sum of magnitudes as they are, and are not stored.
template <bool kScrub>
inline Uint4 loadPart(const float* x, int count) {
    std::uint32_t part[4] = {0, 0, 0, 0};
    for (int k = 0; k < count; ++k) part[k] = std::bit_cast<std::uint32_t>(x[k]);
    Uint4 bits;
    std::memcpy(&bits, part, sizeof bits);
    if constexpr (kScrub) bits = finiteOrZero(bits);
    return bits;
}
inline Float4 magnitude(Uint4 bits) { return std::bit_cast<Float4>(bits & kMagnitude); }

inline Float4 loadLanes(const PeakLanes& peak) {
    Float4 m;
    std::memcpy(&m, peak.lanes, sizeof m);
    return m;
}
inline void storeLanes(PeakLanes& peak, Float4 m) { std::memcpy(peak.lanes, &m, sizeof m); }

}  // namespace scan

// Reads both channels of a stereo run (neither null): when every sample is a
// finite number, raises the peaks as `copyRaisingPeak` would and answers true;
// otherwise leaves the peaks as they are and answers false. Finite samples
// whose magnitudes add up past the largest float (far beyond any audio level)
// may answer false as well.
[[gnu::always_inline]] inline bool raisePeakIfFinite(const float* const src[2], int frames,
                                                     PeakLanes& left, PeakLanes& right) {
    using namespace scan;
    const float* sl = src[0];
    const float* sr = src[1];
    Float4 l0 = loadLanes(left), r0 = loadLanes(right);
    Float4 l1 = l0, r1 = r0;
    // The magnitudes are also summed: an infinity or a NaN makes the sum an
    // infinity or a NaN (magnitudes do not cancel), one addition per four
    // samples. Finite samples so large that their sum overflows answer false
    // as well: the caller's scrubbing copy then passes them on unchanged. The
    // lanes are kept only when the answer is true, so how a comparison with a
    // NaN would come out does not matter: each lane compares in place.
    auto raise = [](Float4& m, Float4 a) { m = m > a ? m : a; };
    Float4 sum{};
    int i = 0;
    for (; i + 8 <= frames; i += 8) {
        const Float4 a = magnitude(load4<false>(sl + i)), b = magnitude(load4<false>(sl + i + 4));
        const Float4 c = magnitude(load4<false>(sr + i)), d = magnitude(load4<false>(sr + i + 4));
        raise(l0, a);
        raise(l1, b);
        raise(r0, c);
        raise(r1, d);
        sum += (a + b) + (c + d);
    }
    if (i + 4 <= frames) {
        const Float4 a = magnitude(load4<false>(sl + i)), c = magnitude(load4<false>(sr + i));
        raise(l0, a);
        raise(r0, c);
        sum += a + c;
        i += 4;
    }
    if (i < frames) {
        const Float4 a = magnitude(loadPart<false>(sl + i, frames - i));
        const Float4 c = magnitude(loadPart<false>(sr + i, frames - i));
        raise(l1, a);
        raise(r1, c);
        sum += a + c;
    }
    constexpr std::int32_t kLargestFinite = 0x7f7fffff;
    if (anyLane(std::bit_cast<Int4>(sum) > kLargestFinite)) return false;
    raise(l0, l1);
    raise(r0, r1);
    storeLanes(left, l0);
    storeLanes(right, r0);
    return true;
}

// Copies `frames` samples of `src` into `dst`, or writes zeros when `src` is
// null. Every sample that is not a finite number (NaN or infinity, whatever its
// sign or payload) is written as +0; every other sample, denormals and -0
// included, is copied bit for bit. `dst` may equal `src`.
void copyFinite(float* dst, const float* src, int frames);

// The same, also raising `peak` to the largest absolute sample written.
void copyFinite(float* dst, const float* src, int frames, PeakLanes& peak);

// Both channels of a stereo run at once: the same as a call per channel.
void copyFinite(float* const dst[2], const float* const src[2], int frames, PeakLanes& left,
                PeakLanes& right);

// Copies `frames` samples (`dst` may equal `src`) and raises `peak` to their
// largest absolute value; samples that are not numbers leave the peak as it is,
// infinities count.
void copyRaisingPeak(float* dst, const float* src, int frames, PeakLanes& peak);

// Both channels at once (neither destination null): the same as a call per channel.
void copyRaisingPeak(float* const dst[2], const float* const src[2], int frames, PeakLanes& left,
                     PeakLanes& right);

// Raises `peak` as `copyRaisingPeak` does, without copying.
void raisePeak(PeakLanes& peak, const float* x, int frames);

// Both channels at once: the same as a call per channel.
void raisePeak(PeakLanes& left, PeakLanes& right, const float* const x[2], int frames);

// The `value` of four peaks at once, one in each lane: read with wide loads
// and kept out of memory, since a narrow read of part of a wide store that has
// just been made waits until the store completes.
inline Float4 peakValues(const PeakLanes& a, const PeakLanes& b, const PeakLanes& c,
                         const PeakLanes& d) {
    Float4 p[4];
    std::memcpy(&p[0], a.lanes, sizeof p[0]);
    std::memcpy(&p[1], b.lanes, sizeof p[1]);
    std::memcpy(&p[2], c.lanes, sizeof p[2]);
    std::memcpy(&p[3], d.lanes, sizeof p[3]);
    // Lanes hold no NaN, so the order of the comparisons does not matter: lanes
    // 0 and 1 against 2 and 3 of two peaks at once, then the pairs.
    auto larger = [](Float4 x, Float4 y) { return x > y ? x : y; };
    const Float4 ab = larger(__builtin_shuffle(p[0], p[1], Int4{0, 4, 1, 5}),
                             __builtin_shuffle(p[0], p[1], Int4{2, 6, 3, 7}));
    const Float4 cd = larger(__builtin_shuffle(p[2], p[3], Int4{0, 4, 1, 5}),
                             __builtin_shuffle(p[2], p[3], Int4{2, 6, 3, 7}));
    return larger(__builtin_shuffle(ab, cd, Int4{0, 1, 4, 5}),
                  __builtin_shuffle(ab, cd, Int4{2, 3, 6, 7}));
}

}  // namespace orvane::dsp
