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

    // A delay split into whole samples and a fraction, as `read` uses it; a
    // delay that stays the same for many samples is split once.
    template <typename T>
    struct Tap {
        std::uint64_t whole = 2;
        T fraction = 0;
    };

    // The delay held within [2, mask - 4] (a delay that is not a number reads
    // at 2) and split.
    template <typename T>
    Tap<T> tap(T delay) const {
        const T longest = static_cast<T>(mask - 4);
        const T d = !(delay >= T(2)) ? T(2) : std::min(delay, longest);
        const auto w = static_cast<std::uint64_t>(d);
        return {w, d - static_cast<T>(w)};
    }

    // The sample written `delay` samples ago (before this sample's write),
    // interpolated in the precision of the delay (float or double); the delay is
    // held within [2, mask - 4], and a delay that is not a number reads at 2.
    template <typename T>
    float read(T delay) const {
        return read(tap(delay));
    }

    template <typename T>
    float read(const Tap<T>& at) const {
        float y[4];
        neighbours(at.whole, y);
        return static_cast<float>(dsp::catmullRom<T>(y[0], y[1], y[2], y[3], at.fraction));
    }

    // The four samples that a read with `whole` samples interpolates between:
    // those written whole - 1, whole, whole + 1 and whole + 2 samples ago.
    void neighbours(std::uint64_t whole, float* y) const {
        y[0] = ago(whole - 1);
        y[1] = ago(whole);
        y[2] = ago(whole + 1);
        y[3] = ago(whole + 2);
    }

    // The sample written exactly `delay` whole samples ago, with `delay` within
    // [2, mask - 4]: what `read` gives for a delay without a fraction.
    float readWhole(std::uint64_t delay) const { return ago(delay); }

    // Zeroes the samples; the write position stays.
    void clear() { std::fill(buffer.begin(), buffer.end(), 0.0f); }

private:
    float ago(std::uint64_t k) const { return buffer[(position - k) & mask]; }
};

}  // namespace orvane::modules
