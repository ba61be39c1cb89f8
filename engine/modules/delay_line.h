// A power-of-two ring buffer of floats, read at fractional delays with 4-point
// Catmull-Rom interpolation.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/memory_need.h"
#include "engine/dsp/interpolation.h"

namespace orvane::modules {

struct DelayLine {
    std::vector<float> buffer;
    std::uint64_t mask = 0;
    std::uint64_t position = 0;

    // Room for at least `minimum` samples (and at least 16), zero-filled. The
    // line states its memory first (in `prepare`, that counts for the graph).
    void setSize(std::size_t minimum) {
        std::size_t size = 16;
        while (size < minimum) size *= 2;
        stateMemoryNeed(sizeof(float) * static_cast<std::uint64_t>(size));
        buffer.assign(size, 0.0f);
        mask = size - 1;
        position = 0;
    }

    void write(float x) {
        buffer[position] = x;
        position = (position + 1) & mask;
    }

    // The sample written `delay` samples ago (before this sample's write),
    // interpolated in the precision of the delay (float or double); the delay is
    // held within [2, mask - 4], and a delay that is not a number reads at 2.
    template <typename T>
    float read(T delay) const {
        const T longest = static_cast<T>(mask - 4);
        const T d = !(delay >= T(2)) ? T(2) : std::min(delay, longest);
        const auto w = static_cast<std::uint64_t>(d);
        const T t = d - static_cast<T>(w);
        return static_cast<float>(
            dsp::catmullRom<T>(ago(w - 1), ago(w), ago(w + 1), ago(w + 2), t));
    }

    // Zeroes the samples; the write position stays.
    void clear() { std::fill(buffer.begin(), buffer.end(), 0.0f); }

private:
    float ago(std::uint64_t k) const { return buffer[(position - k) & mask]; }
};

}  // namespace orvane::modules
