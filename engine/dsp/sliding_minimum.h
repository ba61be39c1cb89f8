// The minimum of the last `window` values pushed, without a branch per value:
// the stream is cut into blocks of `window` values; the window ending at a
// value covers the end of the previous block, whose suffix minima are worked
// out once when that block completes, and the start of the current block, whose
// running minimum is kept. A value costs a few loads, stores and minima.
// Values not yet pushed count as +infinity, so a caller whose history starts as
// a ring of some initial value v gets min(result, v).
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace orvane::dsp {

class SlidingMinimum {
public:
    // Sizes the blocks (allocates; call outside the audio thread) and forgets
    // every value.
    void prepare(int window) {
        window_ = window > 0 ? window : 1;
        block_.assign(static_cast<std::size_t>(window_), kNone);
        suffix_.assign(static_cast<std::size_t>(window_) + 1, kNone);
        reset();
    }

    // The memory `prepare` allocates per place of the window.
    static constexpr std::size_t bytesPerPlace() { return 2 * sizeof(float); }

    // Forgets every value pushed; the storage stays.
    void reset() {
        std::fill(suffix_.begin(), suffix_.end(), kNone);
        position_ = 0;
        prefix_ = kNone;
    }

    // Pushes a value and returns the minimum of the last `window` values pushed.
    float push(float value) {
        pushAll(&value, 1);
        return value;
    }

    // Pushes `n` values in order, replacing each by the minimum of the last
    // `window` values pushed up to and including it.
    void pushAll(float* values, int n) {
        float* block = block_.data();
        float* suffix = suffix_.data();
        int p = position_;
        float prefix = prefix_;
        for (int i = 0; i < n; ++i) {
            const float v = values[i];
            block[p] = v;
            prefix = lower(prefix, v);
            // suffix[window] is +infinity: a full block is its own window.
            values[i] = lower(suffix[p + 1], prefix);
            if (++p == window_) {
                float m = kNone;
                for (int k = window_ - 1; k >= 0; --k) suffix[k] = m = lower(m, block[k]);
                p = 0;
                prefix = kNone;
            }
        }
        position_ = p;
        prefix_ = prefix;
    }

private:
    static constexpr float kNone = std::numeric_limits<float>::infinity();
    static float lower(float a, float b) { return b < a ? b : a; }

    // The current block's values so far, and the suffix minima of the previous
    // block (suffix_[k] is the minimum of its values k to window - 1).
    std::vector<float> block_;
    std::vector<float> suffix_;
    int window_ = 1;
    int position_ = 0;  // of the next value within the current block
    float prefix_ = kNone;
};

}  // namespace orvane::dsp
