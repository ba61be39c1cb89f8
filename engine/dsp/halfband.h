// Half-band FIR filters and the 2x/4x oversampler built from them.
#pragma once

#include <vector>

namespace orvane::dsp {

// N linear-phase half-band taps: the ideal half-band sinc sin(t pi / 2) / (t pi)
// under a Kaiser window of parameter beta, scaled so that the taps add up to 1.
std::vector<float> designHalfband(int taps, double beta);

// One half-band stage between a rate and twice that rate: polyphase
// up-sampling (zero insertion filtered with twice the taps) and down-sampling
// that runs the full FIR only at the kept positions. Both histories are doubled
// rings filled downwards: each sample is written at the position and one ring
// length above it, so the last samples always lie contiguously from the
// position up, newest first, and every sum reads one stretch in tap order.
struct HalfbandStage {
    std::vector<float> taps;
    std::vector<float> evenTaps;     // 2 x taps[2k]
    std::vector<float> oddTaps;      // 2 x taps[2k + 1], 0 past the end
    std::vector<float> upHistory;    // doubled ring of halfLength input samples
    std::vector<float> downHistory;  // doubled ring of tapCount input samples
    int tapCount = 0;
    int halfLength = 0;
    int upPosition = 0;
    int downPosition = 0;

    // Designs the taps and sizes and clears the histories (allocates).
    void init(int taps, double beta);
    // Clears the histories and positions.
    void reset();
    // m input samples to 2m output samples.
    void up(const float* in, float* out, int m);
    // 2m input samples to m output samples; writes nothing when m <= 0.
    void down(const float* in, float* out, int m);
};

// Oversampling by 1, 2 or 4 with one or two half-band stages: stage 1 has 63
// taps (Kaiser beta 8) between the host rate and twice it, stage 2 has 17 taps
// (beta 6) between twice and four times the host rate.
class Oversampler {
public:
    // Sets the factor (1, 2 or 4), designs the stages it needs and sizes the
    // buffers for runs of up to `maxFrames` host frames (allocates).
    void prepare(int factor, int maxFrames);
    void reset();

    int factor() const { return factor_; }
    // The delay of the up and down filters together, in host frames: 0, 31 or 35.
    int latencyFrames() const;

    // Up-samples n host frames; returns the buffer holding n x factor frames, or
    // null at factor 1. With n <= 0 the buffer is returned untouched.
    float* up(const float* in, int n);
    // Down-samples n x factor frames (the buffer from `up`, possibly changed in
    // place) to n host frames in `out`.
    void down(const float* in, float* out, int n);

private:
    int factor_ = 1;
    HalfbandStage stage1_;
    HalfbandStage stage2_;
    std::vector<float> twice_;
    std::vector<float> fourTimes_;
};

}  // namespace orvane::dsp
