// The synth instance's one random generator: xorshift32 with shifts 13, 17, 5.
#pragma once

#include <cstdint>

namespace orvane::modules {

struct Noise {
    uint32_t state = 0x9E3779B9u;

    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // state x 2^-31 - 1, in [-1, 1). Rounding to single precision would turn the
    // states closest to 2^32 into exactly 1, so the result is kept below 1.
    float signedDraw() {
        const float v = static_cast<float>(static_cast<double>(next()) * 0x1p-31 - 1.0);
        return v < 1.0f ? v : 0x1.fffffep-1f;
    }

    // (signed draw + 1) x 0.5, in [0, 1): the sum rounds the draws just below 1 up to 2,
    // so the result is kept below 1 as well.
    float unitDraw() {
        const float v = (signedDraw() + 1.0f) * 0.5f;
        return v < 1.0f ? v : 0x1.fffffep-1f;
    }
};

}  // namespace orvane::modules
