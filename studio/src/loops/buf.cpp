/*
 * Turns a rate into whole frame counts and mixes mono sounds into a stereo loop of that length.
 * The length is fixed on construction, and add wraps each sound around it. normalise runs after
 * the last add, since it scales by the peak of the finished mix.
 */
#include "studio/src/loops/buf.h"

#include <cmath>
#include <limits>

namespace orvane_studio::loops {

std::size_t to_frames(float count) {
    if (!(count > 0.0f)) return 0;  // negative, zero or NaN
    // 2^64 is the first float beyond a 64-bit size_t, and converting it or more would be
    // undefined.
    constexpr float kBeyond = 0x1p64f;
    if (count >= kBeyond) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(count);
}

std::size_t loop_frames(float rate) { return to_frames(60.0f * rate / kTempo * 8.0f); }

std::size_t step_position(unsigned step, float rate) {
    return to_frames(static_cast<float>(step) * rate * 60.0f / kTempo * 0.25f);
}

// left is declared before right, so its size is already known here.
Buf::Buf(float r) : left(loop_frames(r), 0.0f), right(left.size(), 0.0f), rate(r) {}

void Buf::add(std::size_t start, std::span<const float> samples, float pan) {
    const std::size_t n = frames();
    if (n == 0) return;
    const float gainLeft = std::sqrt((1.0f - pan) * 0.5f);
    const float gainRight = std::sqrt((pan + 1.0f) * 0.5f);
    // Takes starts beyond the end; the early return keeps n from being zero.
    std::size_t idx = start % n;
    for (const float s : samples) {
        left[idx] += gainLeft * s;
        right[idx] += s * gainRight;
        if (++idx == n) idx = 0;
    }
}

float peak(std::span<const float> left, std::span<const float> right) {
    float p = 0.0f;
    for (const auto channel : {left, right})
        for (const float s : channel) {
            const float a = std::fabs(s);
            if (a > p) p = a;  // false for NaN
        }
    return p;
}

void normalise(std::vector<float>& left, std::vector<float>& right, float target) {
    const float p = peak(left, right);
    // Silence would otherwise divide by zero and fill the loop with NaN.
    if (!(p > 0.0f)) return;
    const float factor = target / p;
    for (float& s : left) s *= factor;
    for (float& s : right) s *= factor;
}

}  // namespace orvane_studio::loops
