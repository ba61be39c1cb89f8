#include "engine/dsp/sample_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/dsp/fast_math.h"

namespace orvane::dsp {
namespace {

constexpr std::uint32_t kExponent = 0x7f800000u;
constexpr std::uint32_t kMagnitude = 0x7fffffffu;

// The bits of a sample, or of four, with every sample that is not a finite
// number (all exponent bits set) cleared to +0.
inline Uint4 finiteOrZero(Uint4 bits) {
    return bits & ~std::bit_cast<Uint4>((bits & kExponent) == kExponent);
}
inline std::uint32_t finiteOrZero(std::uint32_t bits) {
    return (bits & kExponent) == kExponent ? 0u : bits;
}

// The plain loop's `a > m ? a : m`, lane by lane: m stays where a is not a number.
inline Float4 larger(Float4 a, Float4 m) { return a > m ? a : m; }
inline float larger(float a, float m) { return a > m ? a : m; }

// Four samples' bits, scrubbed when kScrub is set.
template <bool kScrub>
inline Uint4 load4(const float* x) {
    Uint4 bits;
    std::memcpy(&bits, x, sizeof bits);
    if constexpr (kScrub) bits = finiteOrZero(bits);
    return bits;
}

inline Float4 magnitude(Uint4 bits) { return std::bit_cast<Float4>(bits & kMagnitude); }

// The frames that are left over after the groups of eight, one at a time.
template <bool kScrub, bool kStore>
inline void tail(float* dst, const float* src, int from, int frames, Float4& lanes) {
    for (int i = from; i < frames; ++i) {
        std::uint32_t bits = std::bit_cast<std::uint32_t>(src[i]);
        if constexpr (kScrub) bits = finiteOrZero(bits);
        if constexpr (kStore) std::memcpy(dst + i, &bits, sizeof bits);
        lanes[i & 3] = larger(std::bit_cast<float>(bits & kMagnitude), lanes[i & 3]);
    }
}

// One channel: optionally scrubs what it reads (kScrub), stores it (kStore) and
// raises the peak lanes by its absolute values (kPeak). Groups of eight go
// through two sets of lanes so that neighbouring comparisons do not wait for
// each other. Each group is read whole before it is written, so `dst` may be
// `src`.
template <bool kScrub, bool kStore, bool kPeak>
void pass(float* dst, const float* src, int frames, float* lanes) {
    Float4 m0{};
    if constexpr (kPeak) std::memcpy(&m0, lanes, sizeof m0);
    Float4 m1 = m0;
    int i = 0;
    for (; i + 8 <= frames; i += 8) {
        const Uint4 a = load4<kScrub>(src + i), b = load4<kScrub>(src + i + 4);
        if constexpr (kStore) {
            std::memcpy(dst + i, &a, sizeof a);
            std::memcpy(dst + i + 4, &b, sizeof b);
        }
        if constexpr (kPeak) {
            m0 = larger(magnitude(a), m0);
            m1 = larger(magnitude(b), m1);
        }
    }
    tail<kScrub, kStore>(dst, src, i, frames, m0);
    if constexpr (kPeak) {
        const Float4 m = larger(m1, m0);
        std::memcpy(lanes, &m, sizeof m);
    }
}

// Both channels of a stereo run in one loop, raising both peaks: the same as
// a `pass` per channel, with half the loop overhead.
template <bool kScrub>
void stereoPass(float* const* dst, const float* const* src, int frames, PeakLanes& left,
                PeakLanes& right) {
    const float* sl = src[0];
    const float* sr = src[1];
    float* dl = dst[0];
    float* dr = dst[1];
    Float4 l0, r0;
    std::memcpy(&l0, left.lanes, sizeof l0);
    std::memcpy(&r0, right.lanes, sizeof r0);
    Float4 l1 = l0, r1 = r0;
    int i = 0;
    for (; i + 8 <= frames; i += 8) {
        const Uint4 a = load4<kScrub>(sl + i), b = load4<kScrub>(sl + i + 4);
        const Uint4 c = load4<kScrub>(sr + i), d = load4<kScrub>(sr + i + 4);
        std::memcpy(dl + i, &a, sizeof a);
        std::memcpy(dl + i + 4, &b, sizeof b);
        std::memcpy(dr + i, &c, sizeof c);
        std::memcpy(dr + i + 4, &d, sizeof d);
        l0 = larger(magnitude(a), l0);
        l1 = larger(magnitude(b), l1);
        r0 = larger(magnitude(c), r0);
        r1 = larger(magnitude(d), r1);
    }
    tail<kScrub, true>(dl, sl, i, frames, l0);
    tail<kScrub, true>(dr, sr, i, frames, r0);
    const Float4 l = larger(l1, l0), r = larger(r1, r0);
    std::memcpy(left.lanes, &l, sizeof l);
    std::memcpy(right.lanes, &r, sizeof r);
}

}  // namespace

bool raisePeakIfFinite(const float* const src[2], int frames, PeakLanes& left, PeakLanes& right) {
    if (frames <= 0) return true;
    const float* sl = src[0];
    const float* sr = src[1];
    Float4 l0, r0;
    std::memcpy(&l0, left.lanes, sizeof l0);
    std::memcpy(&r0, right.lanes, sizeof r0);
    Float4 l1 = l0, r1 = r0;
    // The magnitudes are also summed: an infinity or a NaN makes the sum an
    // infinity or a NaN (magnitudes do not cancel), one addition per four
    // samples. Finite samples so large that their sum overflows answer false
    // as well: the caller's scrubbing copy then passes them on unchanged.
    Float4 sum{};
    int i = 0;
    for (; i + 8 <= frames; i += 8) {
        const Float4 a = magnitude(load4<false>(sl + i)), b = magnitude(load4<false>(sl + i + 4));
        const Float4 c = magnitude(load4<false>(sr + i)), d = magnitude(load4<false>(sr + i + 4));
        sum += (a + b) + (c + d);
        l0 = larger(a, l0);
        l1 = larger(b, l1);
        r0 = larger(c, r0);
        r1 = larger(d, r1);
    }
    constexpr std::int32_t kLargestFinite = 0x7f7fffff;
    const Int4 bad =
        (std::bit_cast<Int4>(sum) & static_cast<std::int32_t>(kMagnitude)) > kLargestFinite;
    std::uint32_t tailBad = 0;
    for (; i < frames; ++i) {
        const std::uint32_t a = std::bit_cast<std::uint32_t>(sl[i]);
        const std::uint32_t c = std::bit_cast<std::uint32_t>(sr[i]);
        tailBad |= ((a & kExponent) == kExponent) | ((c & kExponent) == kExponent);
        l0[i & 3] = larger(std::bit_cast<float>(a & kMagnitude), l0[i & 3]);
        r0[i & 3] = larger(std::bit_cast<float>(c & kMagnitude), r0[i & 3]);
    }
    if (tailBad | static_cast<std::uint32_t>(bad[0] | bad[1] | bad[2] | bad[3])) return false;
    const Float4 l = larger(l1, l0), r = larger(r1, r0);
    std::memcpy(left.lanes, &l, sizeof l);
    std::memcpy(right.lanes, &r, sizeof r);
    return true;
}

void copyFinite(float* dst, const float* src, int frames) {
    if (frames <= 0) return;
    if (!src)
        std::fill(dst, dst + frames, 0.0f);
    else
        pass<true, true, false>(dst, src, frames, nullptr);
}

void copyFinite(float* dst, const float* src, int frames, PeakLanes& peak) {
    if (frames <= 0) return;
    if (!src)
        std::fill(dst, dst + frames, 0.0f);
    else
        pass<true, true, true>(dst, src, frames, peak.lanes);
}

void copyFinite(float* const dst[2], const float* const src[2], int frames, PeakLanes& left,
                PeakLanes& right) {
    if (frames <= 0) return;
    if (src[0] && src[1]) {
        stereoPass<true>(dst, src, frames, left, right);
    } else {
        copyFinite(dst[0], src[0], frames, left);
        copyFinite(dst[1], src[1], frames, right);
    }
}

void copyRaisingPeak(float* dst, const float* src, int frames, PeakLanes& peak) {
    if (frames > 0) pass<false, true, true>(dst, src, frames, peak.lanes);
}

void copyRaisingPeak(float* const dst[2], const float* const src[2], int frames, PeakLanes& left,
                     PeakLanes& right) {
    if (frames > 0) stereoPass<false>(dst, src, frames, left, right);
}

void raisePeak(PeakLanes& peak, const float* x, int frames) {
    if (frames > 0) pass<false, false, true>(nullptr, x, frames, peak.lanes);
}

}  // namespace orvane::dsp
