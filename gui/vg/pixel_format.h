// 8-bit channel arithmetic of premultiplied 0xAARRGGBB words, shared by the loaders, the effects,
// masking and the straight-alpha target.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tvg::detail {

inline uint32_t alphaOf(uint32_t p) { return p >> 24; }
inline uint32_t redOf(uint32_t p) { return (p >> 16) & 0xff; }
inline uint32_t greenOf(uint32_t p) { return (p >> 8) & 0xff; }
inline uint32_t blueOf(uint32_t p) { return p & 0xff; }

inline uint32_t pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// x * y / 255, rounded, for 8-bit values.
inline uint32_t mul255(uint32_t x, uint32_t y) {
    const uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// Every channel of a premultiplied word times f / 255.
inline uint32_t scaled(uint32_t p, uint32_t f) {
    return pack(mul255(alphaOf(p), f), mul255(redOf(p), f), mul255(greenOf(p), f),
                mul255(blueOf(p), f));
}

inline uint32_t premultiplied(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return pack(a, mul255(r, a), mul255(g, a), mul255(b, a));
}

// A premultiplied channel back to straight, for alpha > 0.
inline uint32_t straight(uint32_t c, uint32_t a) {
    return std::min<uint32_t>((c * 255 + a / 2) / a, 255);
}

// Rec. 709 luma of 8-bit channels, 0-255.
inline uint32_t luma(uint32_t r, uint32_t g, uint32_t b) {
    return (54 * r + 183 * g + 19 * b + 128) >> 8;
}

}  // namespace tvg::detail
