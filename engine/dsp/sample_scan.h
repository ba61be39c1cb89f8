// Passes over host audio on its way into and out of the graph: the copy that
// reads every sample that is not a finite number as +0, and the running peak
// (largest absolute sample) of the samples that pass. They go four samples at a
// time; their results are those of the plain loops, bit for bit.
#pragma once

namespace orvane::dsp {

// The running peak of a stream of blocks, kept four lanes wide so that a block
// only raises lanes; the lanes are folded into one value once, by `value`.
struct PeakLanes {
    alignas(16) float lanes[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    void clear() { lanes[0] = lanes[1] = lanes[2] = lanes[3] = 0.0f; }
    float value() const {
        float m = 0.0f;
        for (float lane : lanes) m = lane > m ? lane : m;
        return m;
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
// otherwise leaves the peaks as they are and answers false.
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

}  // namespace orvane::dsp
