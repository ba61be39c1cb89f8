// A stereo preview loop under construction: two bars at 104 beats per minute on a grid
// of 32 sixteenth-note steps. Sounds are added with wrap-around, so a tail that runs
// past the loop end continues at its start and the loop repeats without a seam.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace orvane_studio::loops {

inline constexpr float kTempo = 104.0f;  // beats per minute of every loop
inline constexpr unsigned kSteps = 32;   // sixteenth-note steps per loop (8 beats)

// A single-precision count as a frame count: truncated toward zero; negative and NaN
// give 0, values beyond the range the largest count.
std::size_t to_frames(float count);

// Frames of one loop: trunc(60 * rate / 104 * 8), in single precision from left to
// right (221538 at 48 kHz).
std::size_t loop_frames(float rate);

// First frame of grid step `step`: trunc(((step * rate) * 60 / 104) * 0.25).
std::size_t step_position(unsigned step, float rate);

struct Buf {
    // An empty loop of loop_frames(rate) frames.
    explicit Buf(float rate);

    std::size_t frames() const { return left.size(); }

    // Adds `samples` from frame `start` on, wrapping at the loop end, with the
    // equal-power pan gains sqrt((1 - pan) / 2) left and sqrt((pan + 1) / 2) right
    // (pan -1 fully left, 0 centre, 1 fully right). A loop of no frames takes nothing.
    void add(std::size_t start, std::span<const float> samples, float pan);

    std::vector<float> left;
    std::vector<float> right;
    float rate;
};

// The largest absolute sample over both channels, NaN samples ignored (0 when empty).
float peak(std::span<const float> left, std::span<const float> right);

// Scales both channels so that their peak becomes `target`; silence stays silent.
void normalise(std::vector<float>& left, std::vector<float>& right, float target);

}  // namespace orvane_studio::loops
