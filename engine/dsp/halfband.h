// Half-band FIR filters and the 2x/4x oversampler built from them.
#pragma once

#include <vector>

namespace orvane::dsp {

// N linear-phase half-band taps: the ideal half-band sinc sin(t pi / 2) / (t pi)
// under a Kaiser window of parameter beta, scaled so that the taps add up to 1.
// The ideal is exactly zero at every even t but 0, and so are those taps.
std::vector<float> designHalfband(int taps, double beta);

// The taps of one polyphase branch that are not zero: taps[k] applies to the
// sample k + offset steps back in the branch's own stream.
struct HalfbandBranch {
    std::vector<float> taps;
    int offset = 0;
};

// One half-band stage between a rate and twice that rate, in polyphase form.
// Every other tap of a half-band filter is zero except the centre one, so one
// branch of each direction is a single tap: up-sampling computes one output of
// each pair with the dense branch and the other with the centre tap alone;
// down-sampling splits the input into its even and odd samples and runs only
// the non-zero taps at the kept positions. Each stream is a line that holds the
// last halfLength samples of earlier calls followed by the samples of the
// current piece (at most kPiece), so a branch reads one stretch backwards from
// an output's newest sample and four outputs are computed at once. Each output
// sums its taps in tap order, one rounding after another, whatever the length
// of the call.
struct HalfbandStage {
    static constexpr int kPiece = 64;  // samples per piece of a call

    std::vector<float> taps;
    HalfbandBranch upEven;        // 2 x taps[2k]: the outputs at even positions
    HalfbandBranch upOdd;         // 2 x taps[2k + 1]: the outputs at odd positions
    HalfbandBranch downEven;      // taps[2k] on the even input samples
    HalfbandBranch downOdd;       // taps[2k + 1] on the odd input samples
    std::vector<float> upLine;    // halfLength earlier input samples, then the piece
    std::vector<float> evenLine;  // the same for the even input samples of down()
    std::vector<float> oddLine;   // and for its odd input samples
    std::vector<float> evenOut;   // up(): the outputs at even positions of a piece
    std::vector<float> oddOut;    // the odd branch's outputs of a piece (up() and down())
    int tapCount = 0;
    int halfLength = 0;

    // Designs the taps and sizes and clears the lines (allocates).
    void init(int taps, double beta);
    // Clears the lines.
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
