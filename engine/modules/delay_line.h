// A power-of-two ring buffer of floats, read at fractional delays with 4-point
// Catmull-Rom interpolation.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane::modules {

struct DelayLine {
    std::vector<float> buffer;
    std::uint64_t mask = 0;
    std::uint64_t position = 0;

    // Room for at least `minimum` samples (and at least 16), zero-filled.
    void setSize(std::size_t minimum) {
        std::size_t size = 16;
        while (size < minimum) size *= 2;
        buffer.assign(size, 0.0f);
        mask = size - 1;
        position = 0;
    }

    void write(float x) {
        buffer[position] = x;
        position = (position + 1) & mask;
    }

    // The sample written `delay` samples ago (before this sample's write),
    // interpolated; the delay is held within [2, mask - 4].
    float read(float delay) const {
        const float d = delay < 2.0f ? 2.0f : std::min(delay, static_cast<float>(mask - 4));
        const auto w = static_cast<std::uint64_t>(d);
        const float t = d - static_cast<float>(w);
        const float ym1 = ago(w - 1), y0 = ago(w), y1 = ago(w + 1), y2 = ago(w + 2);
        return y0 + t * (0.5f * (y1 - ym1) + t * ((ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2) +
                                                  t * (0.5f * (y2 - ym1) + 1.5f * (y0 - y1))));
    }

    // Zeroes the samples; the write position stays.
    void clear() { std::fill(buffer.begin(), buffer.end(), 0.0f); }

private:
    float ago(std::uint64_t k) const { return buffer[(position - k) & mask]; }
};

}  // namespace orvane::modules
