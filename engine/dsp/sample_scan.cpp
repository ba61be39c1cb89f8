#include "engine/dsp/sample_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/dsp/fast_math.h"

namespace orvane::dsp {
namespace {

using namespace scan;

// The plain loop's `a > m ? a : m`, lane by lane: m stays where a is not a number.
inline Float4 larger(Float4 a, Float4 m) { return a > m ? a : m; }

inline void storePart(float* x, Uint4 bits, int count) {
    std::uint32_t part[4];
    std::memcpy(part, &bits, sizeof part);
    for (int k = 0; k < count; ++k) x[k] = std::bit_cast<float>(part[k]);
}

// One channel: optionally scrubs what it reads (kScrub), stores it (kStore) and
// raises the peak lanes by its absolute values (kPeak). Groups of eight go
// through two sets of lanes so that neighbouring comparisons do not wait for
// each other; what is left after them goes as a group of four and a padded
// part. Each group is read whole before it is written, so `dst` may be `src`.
template <bool kScrub, bool kStore, bool kPeak>
void pass(float* dst, const float* src, int frames, PeakLanes* peak) {
    Float4 m0{};
    if constexpr (kPeak) m0 = loadLanes(*peak);
    Float4 m1 = m0;
    int i = 0;
    for (; i + 8 <= frames; i += 8) {
        const Uint4 a = load4<kScrub>(src + i), b = load4<kScrub>(src + i + 4);
        if constexpr (kStore) {
            std::memcpy(dst + i, &a, sizeof a);
            std::memcpy(dst + i + 4, &b, sizeof b);
        }
        m0 = larger(magnitude(a), m0);
        m1 = larger(magnitude(b), m1);
    }
    if (i + 4 <= frames) {
        const Uint4 a = load4<kScrub>(src + i);
        if constexpr (kStore) std::memcpy(dst + i, &a, sizeof a);
        m0 = larger(magnitude(a), m0);
        i += 4;
    }
    if (i < frames) {
        const Uint4 a = loadPart<kScrub>(src + i, frames - i);
        if constexpr (kStore) storePart(dst + i, a, frames - i);
        m1 = larger(magnitude(a), m1);
    }
    if constexpr (kPeak) storeLanes(*peak, larger(m1, m0));
}

// Both channels of a stereo run in one loop, raising both peaks: the same as
// a `pass` per channel, with half the loop overhead.
template <bool kScrub, bool kStore>
void stereoPass(float* const* dst, const float* const* src, int frames, PeakLanes& left,
                PeakLanes& right) {
    const float* sl = src[0];
    const float* sr = src[1];
    float* dl = kStore ? dst[0] : nullptr;
    float* dr = kStore ? dst[1] : nullptr;
    Float4 l0 = loadLanes(left), r0 = loadLanes(right);
    Float4 l1 = l0, r1 = r0;
    int i = 0;
    for (; i + 8 <= frames; i += 8) {
        const Uint4 a = load4<kScrub>(sl + i), b = load4<kScrub>(sl + i + 4);
        const Uint4 c = load4<kScrub>(sr + i), d = load4<kScrub>(sr + i + 4);
        if constexpr (kStore) {
            std::memcpy(dl + i, &a, sizeof a);
            std::memcpy(dl + i + 4, &b, sizeof b);
            std::memcpy(dr + i, &c, sizeof c);
            std::memcpy(dr + i + 4, &d, sizeof d);
        }
        l0 = larger(magnitude(a), l0);
        l1 = larger(magnitude(b), l1);
        r0 = larger(magnitude(c), r0);
        r1 = larger(magnitude(d), r1);
    }
    if (i + 4 <= frames) {
        const Uint4 a = load4<kScrub>(sl + i), c = load4<kScrub>(sr + i);
        if constexpr (kStore) {
            std::memcpy(dl + i, &a, sizeof a);
            std::memcpy(dr + i, &c, sizeof c);
        }
        l0 = larger(magnitude(a), l0);
        r0 = larger(magnitude(c), r0);
        i += 4;
    }
    if (i < frames) {
        const Uint4 a = loadPart<kScrub>(sl + i, frames - i);
        const Uint4 c = loadPart<kScrub>(sr + i, frames - i);
        if constexpr (kStore) {
            storePart(dl + i, a, frames - i);
            storePart(dr + i, c, frames - i);
        }
        l1 = larger(magnitude(a), l1);
        r1 = larger(magnitude(c), r1);
    }
    storeLanes(left, larger(l1, l0));
    storeLanes(right, larger(r1, r0));
}

}  // namespace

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
        pass<true, true, true>(dst, src, frames, &peak);
}

void copyFinite(float* const dst[2], const float* const src[2], int frames, PeakLanes& left,
                PeakLanes& right) {
    if (frames <= 0) return;
    if (src[0] && src[1]) {
        stereoPass<true, true>(dst, src, frames, left, right);
    } else {
        copyFinite(dst[0], src[0], frames, left);
        copyFinite(dst[1], src[1], frames, right);
    }
}

void copyRaisingPeak(float* dst, const float* src, int frames, PeakLanes& peak) {
    pass<false, true, true>(dst, src, frames, &peak);
}

void copyRaisingPeak(float* const dst[2], const float* const src[2], int frames, PeakLanes& left,
                     PeakLanes& right) {
    stereoPass<false, true>(dst, src, frames, left, right);
}

void raisePeak(PeakLanes& peak, const float* x, int frames) {
    pass<false, false, true>(nullptr, x, frames, &peak);
}

void raisePeak(PeakLanes& left, PeakLanes& right, const float* const x[2], int frames) {
    stereoPass<false, false>(nullptr, x, frames, left, right);
}

}  // namespace orvane::dsp
