// Passes over host audio on its way into and out of the graph: the copy that
// reads every sample that is not a finite number as +0, and the running peak
// (largest absolute sample) of the samples that pass. They go four samples at a
// time; their results are those of the plain loops, bit for bit.
#pragma once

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

// Reads both channels of a stereo run (neither null): when every sample is a
// finite number, raises the peaks as `copyRaisingPeak` would and answers true;
// otherwise leaves the peaks as they are and answers false. Finite samples
// whose magnitudes add up past the largest float (far beyond any audio level)
// may answer false as well.
bool raisePeakIfFinite(const float* const src[2], int frames, PeakLanes& left, PeakLanes& right);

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
